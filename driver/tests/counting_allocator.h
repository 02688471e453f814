// Test control over every allocation of the process: this program, the
// plug-in host, the loaded module and its kit all allocate through the
// global operator new that counting_allocator.cc puts in place, so a test
// can count the allocations of a stretch of code or make one of them fail.
//
// Only one scope of either kind may be alive at a time.
#ifndef KD_DRIVER_TESTS_COUNTING_ALLOCATOR_H_
#define KD_DRIVER_TESTS_COUNTING_ALLOCATOR_H_

namespace dortalune_test {

// Counts the allocations made while it lives.
class CountedAllocations {
 public:
  CountedAllocations();
  ~CountedAllocations();
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;

  long count() const;
};

// While it lives, the `nth` allocation from its start (1: the next one)
// fails as memory exhaustion does: operator new throws std::bad_alloc and
// the nothrow forms give null. Every other allocation succeeds.
class FailingAllocation {
 public:
  explicit FailingAllocation(long nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // True once the chosen allocation has been refused.
  bool happened() const;
};

}  // namespace dortalune_test

#endif  // KD_DRIVER_TESTS_COUNTING_ALLOCATOR_H_
