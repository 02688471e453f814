// Loading plug-ins into the simulated server: the plug-in folder setting,
// and how a folder with broken plug-ins is reported while good ones load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/plugin_host.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each instance, removed with everything in it at the end of the test. The
// process ID keeps test programs running side by side apart, and the counter does the same for
// folders within one program.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("sim-host-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    // Taking the error code keeps remove_all from throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
  }
  // Puts the built plug-in module in the folder as <stem>.so. A manifest <stem>.factory with the
  // name of the entry point has to be written separately before the host can load it.
  void CopyModule(const std::string& stem) const {
    fs::copy_file(DORTALUNE_MODULE, path_ / (stem + ".so"));
  }

 private:
  fs::path path_;
};

TEST(ConfiguredPluginFolder, FollowsTheEnvironmentOrTheProgramsFolder) {
  struct Case {
    const char* value;  // null: unset
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // Found from this test's own folder, which is the build tree's bin/.
      {nullptr, fs::weakly_canonical(KD_PLUGIN_DIR).string()},
      {"/some/folder", std::string("/some/folder")},
      {"none", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("DORTALUNE_SIM_PLUGIN_DIR");
    } else {
      // The last argument allows overwriting, which is needed because an earlier case may have
      // left a value behind.
      setenv("DORTALUNE_SIM_PLUGIN_DIR", c.value, 1);
    }
    EXPECT_EQ(sim::ConfiguredPluginFolder(), c.expected) << (c.value ? c.value : "(unset)");
  }
  // The environment belongs to the whole process, so the variable must not leak into later tests.
  unsetenv("DORTALUNE_SIM_PLUGIN_DIR");
}

// Each stem breaks at a different step of loading, and the letter in front fixes its place in the
// list of failures.
TEST(PluginHostLoading, ReportsEachBrokenPluginAndKeepsTheGoodOnes) {
  ScratchFolder folder;
  folder.CopyModule("a_good");
  folder.Write("a_good.factory", "DortaluneEntryPoint\n");
  folder.CopyModule("b_wrong_factory");
  folder.Write("b_wrong_factory.factory", "NoSuchEntryPoint\n");
  folder.Write("c_not_a_module.so", "not a module");
  folder.Write("c_not_a_module.factory", "DortaluneEntryPoint\n");
  folder.Write("d_empty_manifest.factory", "");
  folder.Write("e_missing_module.factory", "DortaluneEntryPoint\n");
  folder.Write("ignored.txt", "not a manifest");

  sim::PluginHost host;
  const std::vector<sim::LoadFailure> failures = host.LoadFolder(folder.path().string());
  std::vector<sim::LoadError> errors;
  for (const auto& failure : failures) errors.push_back(failure.error);
  // Failures come in the order of the names b, c, d, e, so the host must not depend on the order
  // in which the file system lists a folder. A file that is no module and a module that is absent
  // give the same error.
  EXPECT_EQ(errors, (std::vector<sim::LoadError>{
                        sim::LoadError::kFactoryMissing, sim::LoadError::kModuleNotLoadable,
                        sim::LoadError::kManifestUnreadable, sim::LoadError::kModuleNotLoadable}));
  ASSERT_EQ(failures.size(), 4u);
  EXPECT_EQ(failures[0].Describe(),
            "plug-in factory not found: " + (folder.path() / "b_wrong_factory.so").string() +
                " (NoSuchEntryPoint)");
  // Only a_good is left, and it counts fully although the four others failed around it.
  EXPECT_EQ(host.PluginCount(), 1u);
  EXPECT_EQ(host.DeviceIDs().size(), 1u);
}

TEST(PluginHostLoading, AnUnreadableFolderLoadsNothing) {
  sim::PluginHost host;
  const std::vector<sim::LoadFailure> failures = host.LoadFolder("/nonexistent/plug-ins");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].error, sim::LoadError::kFolderUnreadable);
  EXPECT_TRUE(host.DeviceIDs().empty());
  // 2 is the first ID after the system object, which is 1, so it is a likely one to exist if
  // anything had been loaded.
  EXPECT_FALSE(host.HasObject(2));
  EXPECT_EQ(host.GetPropertyDataSize(2, sim::GlobalAddress(kAudioObjectPropertyName), 0, nullptr,
                                     nullptr),
            kAudioHardwareBadObjectError);
}

TEST(PluginHostObjects, IDsAreTheHostsOwnAndNeverTheSystemObject) {
  ScratchFolder folder;
  folder.CopyModule("DortaluneAudio");
  folder.Write("DortaluneAudio.factory", "DortaluneEntryPoint\n");
  sim::PluginHost host;
  ASSERT_TRUE(host.LoadFolder(folder.path().string()).empty());
  const AudioObjectID device = host.DeviceIDs().at(0);
  // Hands out an ID without creating an object, which is why HasObject is false for it below.
  const AudioObjectID mine = host.NewObjectID();
  EXPECT_GT(device, kAudioObjectSystemObject);
  EXPECT_GT(host.PluginObjectIDs().at(0), kAudioObjectSystemObject);
  EXPECT_NE(mine, device);
  EXPECT_FALSE(host.HasObject(mine));
  const auto owned =
      host.ObjectListProperty(device, sim::GlobalAddress(kAudioObjectPropertyOwnedObjects));
  ASSERT_TRUE(owned.has_value());
  EXPECT_EQ(owned->size(), 6u);  // two streams, four controls
  // Ownership has to agree in both directions: the device lists the object, and the object names
  // the device as its owner.
  for (AudioObjectID object : *owned) {
    EXPECT_TRUE(host.HasObject(object));
    EXPECT_EQ(host.Property<UInt32>(object, sim::GlobalAddress(kAudioObjectPropertyOwner)), device);
  }
  // Passed as the qualifier, the class narrows the list to streams: 2 of the 6 owned objects, so 2
  // * 4 = 8 bytes.
  const AudioClassID streams_only = kAudioStreamClassID;
  UInt32 size = 0;
  EXPECT_EQ(host.GetPropertyDataSize(device, sim::GlobalAddress(kAudioObjectPropertyOwnedObjects),
                                     sizeof streams_only, &streams_only, &size),
            kAudioHardwareNoError);
  EXPECT_EQ(size, 2 * sizeof(AudioObjectID));
  EXPECT_EQ(host.InputStream(device),
            host.ObjectListProperty(device, sim::ScopedAddress(kAudioDevicePropertyStreams,
                                                               kAudioObjectPropertyScopeInput))
                ->at(0));
}

}  // namespace
