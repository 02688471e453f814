// The real-time path allocates nothing: every allocation of the process
// (this program, the host, the loaded module and its kit) goes through the
// counting operator new below, and a run of server I/O cycles is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "fresh_plugin.h"
#include "sim/plugin_host.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  const auto align = static_cast<std::size_t>(alignment);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

// Out of line, so that the compiler does not pair it with the operator new
// it was inlined next to.
__attribute__((noinline)) void Deallocate(void* p) noexcept {
  std::free(p);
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

namespace {

class CountedAllocations {
 public:
  CountedAllocations() {
    allocations.store(0);
    counting.store(true);
  }
  ~CountedAllocations() { counting.store(false); }
  long count() const { return allocations.load(); }
};

TEST(AllocationCounting, SeesAllocationsMadeInsideSharedLibraries) {
  long seen = 0;
  {
    CountedAllocations counted;
    CFStringRef text = CFStringCreateWithCString(nullptr, "counted", kCFStringEncodingUTF8);
    seen = counted.count();
    CFRelease(text);
  }
  EXPECT_GT(seen, 0);
}

TEST(RealTimePath, ServerCyclesAllocateNothing) {
  sim::PluginHost host;
  ASSERT_TRUE(host.LoadFolder(dortalune_test::FreshPluginFolder().string()).empty());
  const AudioObjectID device = host.DeviceIDs().at(0);
  for (UInt32 client : {1u, 2u}) {
    ASSERT_EQ(host.AddClient(device, client), kAudioHardwareNoError);
    ASSERT_EQ(host.StartIO(device, client), kAudioHardwareNoError);
  }
  std::vector<Float32> mix(512, 0.25f);
  std::vector<Float32> first(512), second(512), silent(512);
  ASSERT_EQ(host.RunOutputCycle(device, 1, 0, mix), kAudioHardwareNoError);
  ASSERT_EQ(host.RunInputCycle(device, 1, 0, first), kAudioHardwareNoError);

  long counted_allocations = 0;
  OSStatus worst = kAudioHardwareNoError;
  {
    CountedAllocations counted;
    for (int cycle = 0; cycle < 2000; ++cycle) {
      const double output_time = 512.0 * (cycle + 1);
      const double input_time = output_time - 1024.0;
      worst |= host.RunOutputCycle(device, 1, output_time, mix);
      worst |= host.RunInputCycle(device, 1, input_time, first);
      worst |= host.RunInputCycle(device, 2, input_time, second);
      worst |= host.RunInputCycle(device, 2, output_time + 512.0, silent);
    }
    counted_allocations = counted.count();
  }
  EXPECT_EQ(worst, kAudioHardwareNoError);
  EXPECT_EQ(counted_allocations, 0);
  EXPECT_EQ(first, mix);
  EXPECT_EQ(second, mix);
  EXPECT_EQ(silent, std::vector<Float32>(512, 0.0f));
}

}  // namespace
