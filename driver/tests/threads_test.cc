// The driver under several threads: first factory calls that race, and the
// server's output cycles on one thread with two clients recording on others.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fresh_plugin.h"
#include "sim/plugin_host.h"
#include "sim/plugin_module.h"

namespace {

// The threads wait on `go` so that their factory calls overlap as closely as the scheduler allows.
// Each writes only its own element of `answers`, which never grows, and the joins come before the
// checks, so no lock is needed.
TEST(DortaluneFactoryRace, ConcurrentFirstCallsGetTheOneDriver) {
  const std::filesystem::path folder = dortalune_test::FreshPluginFolder();
  sim::PluginModuleResult opened =
      sim::PluginModule::Open((folder / "DortaluneAudio.so").string(), "DortaluneEntryPoint");
  ASSERT_TRUE(opened.module);
  sim::PlugInFactoryFunction factory = opened.module->factory();
  std::atomic<bool> go{false};
  std::vector<void*> answers(8, nullptr);
  std::vector<std::thread> callers;
  for (size_t i = 0; i < answers.size(); ++i) {
    // `i` is copied because the loop goes on changing it while the thread runs.
    callers.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      answers[i] = factory(nullptr, kAudioServerPlugInTypeUUID);
    });
  }
  go.store(true);
  for (auto& caller : callers) caller.join();
  ASSERT_NE(answers[0], nullptr);
  for (void* answer : answers) EXPECT_EQ(answer, answers[0]);
}

// Never 0, so a served block can be told from silence.
Float32 Ramp(double time) {
  // Repeats every 1024 frames and stays from 0.25 to just under 0.5: frame 1536 gives 0.25 +
  // 512/4096 = 0.375. These values are exact in Float32, so the test can compare with ==.
  return 0.25f + static_cast<Float32>(static_cast<long>(time) % 1024) / 4096.0f;
}

TEST(DortaluneThreads, RecordingClientsSeeWholeBlocksOrSilenceWhileTheMixIsWritten) {
  sim::PluginHost host;
  const AudioObjectID device = dortalune_test::StartFreshDriver(host, {1, 2, 3});
  constexpr int kCycles = 3000;
  constexpr size_t kFrames = 256;
  std::atomic<int> written{0};

  std::thread writer([&] {
    std::vector<Float32> mix(kFrames);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      const double start = static_cast<double>(cycle) * kFrames;
      for (size_t i = 0; i < kFrames; ++i) mix[i] = Ramp(start + static_cast<double>(i));
      EXPECT_EQ(host.RunOutputCycle(device, 1, start, mix), kAudioHardwareNoError);
      // Relaxed is enough: the count only tells the readers which block to ask for, and they judge
      // the samples themselves.
      written.store(cycle + 1, std::memory_order_relaxed);
    }
  });

  const auto record = [&](UInt32 client, int lag, int* served, int* torn) {
    std::vector<Float32> buffer(kFrames);
    while (written.load(std::memory_order_relaxed) < kCycles) {
      // `written` is one past the last finished cycle, so at 10 a lag of 1 asks for cycle 9 and a
      // lag of 4 for cycle 6. Early on, the start is held at 0.
      const int cycle = written.load(std::memory_order_relaxed) - lag;
      const double start = static_cast<double>(std::max(cycle, 0)) * kFrames;
      EXPECT_EQ(host.RunInputCycle(device, client, start, buffer), kAudioHardwareNoError);
      size_t matching = 0;
      size_t zero = 0;
      for (size_t i = 0; i < kFrames; ++i) {
        matching += buffer[i] == Ramp(start + static_cast<double>(i)) ? 1u : 0u;
        zero += buffer[i] == 0.0f ? 1u : 0u;
      }
      // An all-zero block counts as neither: silence is allowed, a mixture is not.
      if (matching == kFrames) {
        ++*served;
      } else if (zero != kFrames) {
        ++*torn;
      }
    }
  };
  int served[2] = {0, 0};
  int torn[2] = {0, 0};
  std::thread near([&] { record(2, 1, &served[0], &torn[0]); });
  std::thread far([&] { record(3, 4, &served[1], &torn[1]); });
  writer.join();
  near.join();
  far.join();
  EXPECT_EQ(torn[0], 0);
  EXPECT_EQ(torn[1], 0);
  // Printed, not checked, since the counts depend on thread timing.
  std::cout << "served blocks: " << served[0] << " and " << served[1] << "\n";
}

}  // namespace
