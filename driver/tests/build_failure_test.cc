// The factory when memory runs out while it builds the driver: every one of
// the build's allocations is refused in turn, each time in a fresh instance
// of the module.
#include <CoreAudio/AudioServerPlugIn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "counting_allocator.h"
#include "fresh_plugin.h"
#include "sim/plugin_host.h"
#include "sim/plugin_module.h"

namespace {

TEST(DortaluneFactory, ABuildThatRunsOutOfMemoryGivesNullAndTheNextCallBuilds) {
  CFUUIDRef type = kAudioServerPlugInTypeUUID;
  long refused = 0;
  for (long nth = 1;; ++nth) {
    ASSERT_LT(nth, 5000) << "the build never finished";
    const std::string module = (dortalune_test::FreshPluginFolder() / "DortaluneAudio.so").string();
    sim::PluginModuleResult opened = sim::PluginModule::Open(module, "DortaluneEntryPoint");
    ASSERT_TRUE(opened.module);
    const sim::PlugInFactoryFunction factory = opened.module->factory();
    void* answer = nullptr;
    bool failed = false;
    {
      dortalune_test::FailingAllocation failing(nth);
      answer = factory(nullptr, type);
      failed = failing.happened();
    }
    if (!failed) {
      EXPECT_NE(answer, nullptr);
      break;
    }
    ++refused;
    EXPECT_EQ(answer, nullptr) << "allocation " << nth << " refused";
    // Nothing was kept of the failed build: the next call builds the whole
    // driver, and the server finds its device.
    sim::PluginHost host;
    EXPECT_FALSE(host.LoadModule(module, "DortaluneEntryPoint").has_value()) << nth;
    EXPECT_TRUE(host.FindDeviceByUID("com.dortalune.audio.virtualmic").has_value()) << nth;
    EXPECT_EQ(factory(nullptr, type), factory(nullptr, type)) << nth;
  }
  EXPECT_GT(refused, 10);
  std::cout << "allocations of the build refused in turn: " << refused << "\n";
}

}  // namespace
