/*
 * Replaces the global operator new and delete with forms built on malloc, aligned_alloc and free,
 * so that a test can count requests or have one refused. Each form of new here asks Admit first,
 * which numbers requests while counting is set and turns down the one whose number equals refused.
 * The classes at the end only switch this state on and off. It is one set of atomics for the whole
 * process, so requests from all threads share one numbering.
 */
#include "counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// The number of the allocation to refuse; 0 when none is.
std::atomic<long> refused{0};
std::atomic<bool> refusal_happened{false};

// False when this allocation is the one to refuse.
bool Admit() {
  if (!counting.load(std::memory_order_relaxed)) return true;
  // fetch_add returns the old value, so the first request is number 1. After Start(3) the third
  // request gets 2 + 1 = 3 and is refused; a refused value of 0 matches no request.
  const long number = allocations.fetch_add(1) + 1;
  if (number != refused.load(std::memory_order_relaxed)) return true;
  refusal_happened.store(true);
  return false;
}

void* Allocate(std::size_t size) {
  if (!Admit()) return nullptr;
  // malloc(0) may return null, which the callers would take for a refusal.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (!Admit()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 40 bytes at
  // alignment 32 become (40 + 31) / 32 * 32 = 64.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

// Out of line, so that the compiler does not pair it with the operator new
// it was inlined next to.
__attribute__((noinline)) void Deallocate(void* p) noexcept {
  // free takes memory from both malloc and aligned_alloc, so every form of delete can end here.
  std::free(p);
}

void Start(long refuse) {
  allocations.store(0);
  refused.store(refuse);
  refusal_happened.store(false);
  // Set last, so that no request is numbered before the other three values are in place.
  counting.store(true);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = AllocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = AllocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  Deallocate(p);
}
void operator delete[](void* p) noexcept {
  Deallocate(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Deallocate(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Deallocate(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  Deallocate(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  Deallocate(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  Deallocate(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  Deallocate(p);
}

namespace dortalune_test {

CountedAllocations::CountedAllocations() {
  Start(0);
}
CountedAllocations::~CountedAllocations() {
  counting.store(false);
}
long CountedAllocations::count() const {
  return allocations.load();
}

FailingAllocation::FailingAllocation(long nth) {
  Start(nth);
}
FailingAllocation::~FailingAllocation() {
  counting.store(false);
  refused.store(0);
}
bool FailingAllocation::happened() const {
  return refusal_happened.load();
}

}  // namespace dortalune_test
