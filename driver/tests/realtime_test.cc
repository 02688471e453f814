// The real-time path allocates nothing: every allocation of the process
// (this program, the host, the loaded module and its kit) is counted, and a
// run of server I/O cycles is counted.
#include <gtest/gtest.h>

#include <vector>

#include "counting_allocator.h"
#include "fresh_plugin.h"
#include "sim/plugin_host.h"

namespace {

using dortalune_test::CountedAllocations;

// Guards the test below: if allocations inside libraries went unseen, its count of zero would
// prove nothing.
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

// Buffers are made before counting and results checked after it, so the test's own allocations
// stay out of the count.
TEST(RealTimePath, ServerCyclesAllocateNothing) {
  sim::PluginHost host;
  const AudioObjectID device = dortalune_test::StartFreshDriver(host, {1, 2});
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
      // Two blocks behind the output: cycle 0 reads at -512, which is ignored, and cycle 1 reads
      // the block written at 0 before counting began.
      const double input_time = output_time - 1024.0;
      // The statuses are ORed, so one failure in any cycle leaves a nonzero value.
      worst |= host.RunOutputCycle(device, 1, output_time, mix);
      worst |= host.RunInputCycle(device, 1, input_time, first);
      worst |= host.RunInputCycle(device, 2, input_time, second);
      // Starts exactly at the write position, so it must be silent.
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
