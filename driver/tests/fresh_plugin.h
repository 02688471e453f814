// Fresh instances of the DortaluneAudio module for tests: each copy of the
// built module under a new path loads as a module of its own, with its own
// factory static and so its own driver and ring.
#ifndef KD_DRIVER_TESTS_FRESH_PLUGIN_H_
#define KD_DRIVER_TESTS_FRESH_PLUGIN_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "sim/plugin_host.h"

namespace dortalune_test {

inline const std::filesystem::path& CopiesFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("dortalune-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

// A plug-in folder holding a new copy of the module and its manifest. The
// copies stay until the test program removes CopiesFolder() at its end.
inline std::filesystem::path FreshPluginFolder() {
  static std::atomic<int> counter{0};
  const std::filesystem::path folder = CopiesFolder() / std::to_string(counter.fetch_add(1));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(DORTALUNE_MODULE, folder / "DortaluneAudio.so");
  std::filesystem::copy_file(DORTALUNE_MANIFEST, folder / "DortaluneAudio.factory");
  return folder;
}

// Loads a fresh instance of the module into `host`, and adds and starts
// each of `clients` on its device. The device, or kAudioObjectUnknown after
// a test failure.
inline AudioObjectID StartFreshDriver(sim::PluginHost& host,
                                      std::initializer_list<UInt32> clients) {
  const std::vector<sim::LoadFailure> failures = host.LoadFolder(FreshPluginFolder().string());
  for (const auto& failure : failures) ADD_FAILURE() << failure.Describe();
  const std::vector<AudioObjectID> devices = host.DeviceIDs();
  if (devices.size() != 1) {
    ADD_FAILURE() << devices.size() << " devices";
    return kAudioObjectUnknown;
  }
  for (UInt32 client : clients) {
    EXPECT_EQ(host.AddClient(devices[0], client), kAudioHardwareNoError) << client;
    EXPECT_EQ(host.StartIO(devices[0], client), kAudioHardwareNoError) << client;
  }
  return devices[0];
}

}  // namespace dortalune_test

#endif  // KD_DRIVER_TESTS_FRESH_PLUGIN_H_
