// The driver as the audio server sees it: loaded from its plug-in folder and
// read only through the driver interface.
#include <CoreAudio/AudioServerPlugIn.h>
#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>

#include <aspl/Tracer.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fresh_plugin.h"
#include "sim/plugin_host.h"
#include "sim/plugin_module.h"
#include "testing/subprocess.h"

namespace {

using sim::GlobalAddress;
using sim::ScopedAddress;

// Gives each test its own host with the plug-in folder loaded and the id of the single device
// found there. Tests read through host_ and never start I/O, which is why the device can be
// expected not to be running.
class LoadedDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<sim::LoadFailure> failures =
        host_.LoadFolder(dortalune_test::FreshPluginFolder().string());
    // Reported without stopping, so the log says why loading failed before the device count below
    // ends the test.
    for (const auto& failure : failures) ADD_FAILURE() << failure.Describe();
    const std::vector<AudioObjectID> devices = host_.DeviceIDs();
    // A fatal failure in SetUp keeps the test body from running, so tests may use device_
    // unchecked.
    ASSERT_EQ(devices.size(), 1u);
    device_ = devices[0];
  }

  // Reads a 32-bit property. ASSERT cannot be used in a function that returns a value, so a
  // missing property records a failure and yields 0xFFFFFFFF, a value no expectation here uses,
  // instead of reading an empty optional.
  UInt32 U32(AudioObjectID object, AudioObjectPropertyAddress address) {
    const std::optional<UInt32> value = host_.Property<UInt32>(object, address);
    EXPECT_TRUE(value.has_value()) << "selector " << std::hex << address.mSelector;
    return value.value_or(0xFFFFFFFFu);
  }

  sim::PluginHost host_;
  AudioObjectID device_ = kAudioObjectUnknown;
};

struct TextCase {
  AudioObjectPropertySelector selector;
  const char* expected;
};

TEST_F(LoadedDriver, DeviceTextsAreTheVirtualMicrophoneIdentity) {
  const TextCase cases[] = {
      {kAudioObjectPropertyName, "Kelvarine Virtual Mic"},
      {kAudioObjectPropertyManufacturer, "Kelvarine"},
      {kAudioDevicePropertyDeviceUID, "com.dortalune.audio.virtualmic"},
      {kAudioDevicePropertyModelUID, "com.dortalune.audio.virtualmic.model"},
      {kAudioObjectPropertySerialNumber, ""},
      {kAudioObjectPropertyFirmwareVersion, ""},
      {kAudioDevicePropertyConfigurationApplication, ""},
  };
  for (const TextCase& c : cases) {
    // Selectors are four-character codes, so a failure prints them in hex, two digits for each
    // character.
    EXPECT_EQ(host_.StringProperty(device_, GlobalAddress(c.selector)), c.expected)
        << "selector " << std::hex << c.selector;
  }
  // Looking the device up by its UID must lead to the same object id as listing the devices did in
  // SetUp.
  EXPECT_EQ(host_.FindDeviceByUID("com.dortalune.audio.virtualmic"), device_);
}

struct NumberCase {
  AudioObjectPropertySelector selector;
  UInt32 expected;
};

TEST_F(LoadedDriver, DeviceSettingsKeepTheKitDefaultsButRateChannelsAndMixing) {
  // All of these are 32-bit values, so U32 can read them in one loop. At 48000 frames per second,
  // a zero timestamp period of 48000 frames is one second.
  const NumberCase cases[] = {
      {kAudioObjectPropertyClass, kAudioDeviceClassID},
      {kAudioObjectPropertyBaseClass, kAudioObjectClassID},
      {kAudioDevicePropertyTransportType, kAudioDeviceTransportTypeVirtual},
      {kAudioDevicePropertyDeviceCanBeDefaultDevice, 1},
      {kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, 1},
      {kAudioDevicePropertyLatency, 0},
      {kAudioDevicePropertySafetyOffset, 0},
      {kAudioDevicePropertyZeroTimeStampPeriod, 48000},
      {kAudioDevicePropertyClockIsStable, 1},
      {kAudioDevicePropertyClockAlgorithm, kAudioDeviceClockAlgorithmSimpleIIR},
      {kAudioDevicePropertyClockDomain, 0},
      {kAudioDevicePropertyDeviceIsAlive, 1},
      {kAudioDevicePropertyDeviceIsRunning, 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(U32(device_, GlobalAddress(c.selector)), c.expected)
        << "selector " << std::hex << c.selector;
  }
  // The nominal rate is a Float64, so it cannot go through the table of 32-bit values.
  EXPECT_EQ(host_.Property<Float64>(device_, GlobalAddress(kAudioDevicePropertyNominalSampleRate)),
            48000.0);
}

TEST_F(LoadedDriver, OneStreamPerDirectionInTheDeviceFormat) {
  struct StreamCase {
    AudioObjectPropertyScope scope;
    UInt32 direction;
    UInt32 terminal;
  };
  const StreamCase cases[] = {
      {kAudioObjectPropertyScopeOutput, 0, kAudioStreamTerminalTypeSpeaker},
      {kAudioObjectPropertyScopeInput, 1, kAudioStreamTerminalTypeMicrophone},
  };
  // The global scope lists the streams of both directions. Two in total, with exactly one found in
  // each scope below, leaves no room for an extra stream.
  const auto all = host_.ObjectListProperty(device_, GlobalAddress(kAudioDevicePropertyStreams));
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 2u);
  for (const StreamCase& c : cases) {
    const auto streams =
        host_.ObjectListProperty(device_, ScopedAddress(kAudioDevicePropertyStreams, c.scope));
    ASSERT_TRUE(streams.has_value());
    ASSERT_EQ(streams->size(), 1u);
    const AudioObjectID stream = (*streams)[0];
    EXPECT_EQ(U32(stream, GlobalAddress(kAudioObjectPropertyClass)), kAudioStreamClassID);
    EXPECT_EQ(U32(stream, GlobalAddress(kAudioObjectPropertyOwner)), device_);
    EXPECT_EQ(U32(stream, GlobalAddress(kAudioStreamPropertyDirection)), c.direction);
    EXPECT_EQ(U32(stream, GlobalAddress(kAudioStreamPropertyTerminalType)), c.terminal);
    EXPECT_EQ(U32(stream, GlobalAddress(kAudioStreamPropertyStartingChannel)), 1u);
    EXPECT_EQ(U32(stream, GlobalAddress(kAudioStreamPropertyLatency)), 0u);
    // The virtual format is the one clients work in and the physical one is the device's own; both
    // must be the same format.
    for (AudioObjectPropertySelector selector :
         {kAudioStreamPropertyVirtualFormat, kAudioStreamPropertyPhysicalFormat}) {
      const auto format =
          host_.Property<AudioStreamBasicDescription>(stream, GlobalAddress(selector));
      ASSERT_TRUE(format.has_value());
      EXPECT_EQ(format->mSampleRate, 48000.0);
      EXPECT_EQ(format->mFormatID, kAudioFormatLinearPCM);
      // 9 is kAudioFormatFlagIsFloat (1) combined with kAudioFormatFlagIsPacked (8).
      EXPECT_EQ(format->mFormatFlags, 9u);
      // The sizes follow from one another: 32 bits are 4 bytes, one channel makes a frame 4 bytes,
      // and one frame per packet makes a packet 4 bytes.
      EXPECT_EQ(format->mBytesPerPacket, 4u);
      EXPECT_EQ(format->mFramesPerPacket, 1u);
      EXPECT_EQ(format->mBytesPerFrame, 4u);
      EXPECT_EQ(format->mChannelsPerFrame, 1u);
      EXPECT_EQ(format->mBitsPerChannel, 32u);
      EXPECT_EQ(format->mReserved, 0u);
    }
  }
}

TEST_F(LoadedDriver, EachDirectionHasAVolumeAtZeroDecibelsAndAnUnmutedMute) {
  const auto controls =
      host_.ObjectListProperty(device_, GlobalAddress(kAudioObjectPropertyControlList));
  ASSERT_TRUE(controls.has_value());
  ASSERT_EQ(controls->size(), 4u);
  // Tallies by direction, with index 0 for output and 1 for input. The total of four alone would
  // also accept two volumes on one side and none on the other.
  int volumes[2] = {0, 0};
  int mutes[2] = {0, 0};
  for (AudioObjectID control : *controls) {
    const UInt32 scope = U32(control, GlobalAddress(kAudioControlPropertyScope));
    // Any other scope ends the test here, so the line below can take everything that is not input
    // as output.
    ASSERT_TRUE(scope == kAudioObjectPropertyScopeOutput ||
                scope == kAudioObjectPropertyScopeInput);
    const int side = scope == kAudioObjectPropertyScopeInput ? 1 : 0;
    EXPECT_EQ(U32(control, GlobalAddress(kAudioObjectPropertyOwner)), device_);
    EXPECT_EQ(U32(control, GlobalAddress(kAudioControlPropertyElement)), 0u);
    const UInt32 type = U32(control, GlobalAddress(kAudioObjectPropertyClass));
    if (type == kAudioVolumeControlClassID) {
      ++volumes[side];
      // 0 dB is the top of the -96 to 0 range checked below, and so corresponds to the scalar
      // value 1.0.
      EXPECT_EQ(
          host_.Property<Float32>(control, GlobalAddress(kAudioLevelControlPropertyDecibelValue)),
          0.0f);
      EXPECT_EQ(
          host_.Property<Float32>(control, GlobalAddress(kAudioLevelControlPropertyScalarValue)),
          1.0f);
      const auto range = host_.Property<AudioValueRange>(
          control, GlobalAddress(kAudioLevelControlPropertyDecibelRange));
      ASSERT_TRUE(range.has_value());
      EXPECT_EQ(range->mMinimum, -96.0);
      EXPECT_EQ(range->mMaximum, 0.0);
    } else {
      // A control that is not a volume has to be a mute, so a control of any third class fails
      // here.
      EXPECT_EQ(type, kAudioMuteControlClassID);
      ++mutes[side];
      EXPECT_EQ(U32(control, GlobalAddress(kAudioBooleanControlPropertyValue)), 0u);
    }
  }
  EXPECT_EQ(volumes[0], 1);
  EXPECT_EQ(volumes[1], 1);
  EXPECT_EQ(mutes[0], 1);
  EXPECT_EQ(mutes[1], 1);
}

TEST_F(LoadedDriver, PluginObjectUsesTheKitDefaultsAndPublishesTheDevice) {
  const std::vector<AudioObjectID> plugins = host_.PluginObjectIDs();
  ASSERT_EQ(plugins.size(), 1u);
  EXPECT_EQ(U32(plugins[0], GlobalAddress(kAudioObjectPropertyClass)), kAudioPlugInClassID);
  // The driver passes default plug-in parameters, so the manufacturer is the kit's own name and
  // not the one set on the device.
  EXPECT_EQ(host_.StringProperty(plugins[0], GlobalAddress(kAudioObjectPropertyManufacturer)),
            "libASPL");
  EXPECT_EQ(host_.StringProperty(plugins[0], GlobalAddress(kAudioPlugInPropertyResourceBundle)),
            "");
  // The link is checked from both ends: the plug-in lists the device, and the device names the
  // plug-in as its owner.
  EXPECT_EQ(host_.ObjectListProperty(plugins[0], GlobalAddress(kAudioPlugInPropertyDeviceList)),
            std::vector<AudioObjectID>{device_});
  EXPECT_EQ(U32(device_, GlobalAddress(kAudioObjectPropertyOwner)), plugins[0]);
}

TEST_F(LoadedDriver, PropertyCallsFailAsTheInterfaceDefines) {
  UInt32 size = 0;
  EXPECT_EQ(
      host_.GetPropertyDataSize(device_, GlobalAddress(0x6E6F6E65 /* none */), 0, nullptr, &size),
      kAudioHardwareUnknownPropertyError);
  EXPECT_FALSE(host_.HasProperty(device_, GlobalAddress(0x6E6F6E65)));
  EXPECT_TRUE(host_.HasProperty(device_, GlobalAddress(kAudioObjectPropertyName)));

  AudioServerPlugInDriverRef driver = host_.DriverOf(device_);
  const AudioObjectPropertyAddress name = GlobalAddress(kAudioObjectPropertyName);
  // Calls the driver's function table directly, so that an object id of the test's choosing
  // reaches it. No object of the driver has the id 999.
  EXPECT_EQ((*driver)->GetPropertyDataSize(driver, 999, 0, &name, 0, nullptr, &size),
            kAudioHardwareBadObjectError);
  Float64 rate = 0.0;
  UInt32 written = 0;
  const AudioObjectPropertyAddress rate_address =
      GlobalAddress(kAudioDevicePropertyNominalSampleRate);
  // The rate needs 8 bytes and the call offers only 4, so the driver has to refuse rather than
  // write part of a value. DriverObjectID supplies the id for the direct call, as the driver's own
  // numbering is separate from the host's.
  EXPECT_EQ((*driver)->GetPropertyData(driver, host_.DriverObjectID(device_), 0, &rate_address, 0,
                                       nullptr, 4, &written, &rate),
            kAudioHardwareBadPropertySizeError);
  // The plug-in object exists but is not a device, so the expected error is the one for a bad
  // device, not for a bad object.
  EXPECT_EQ((*driver)->StartIO(driver, kAudioObjectPlugInObject, 1), kAudioHardwareBadDeviceError);

  // Starts out true, so the false expected below can only have come from the call.
  Boolean settable = true;
  EXPECT_EQ(host_.IsPropertySettable(device_, name, &settable), kAudioHardwareNoError);
  EXPECT_FALSE(settable);
  const UInt32 value = 1;
  EXPECT_EQ(host_.SetProperty(device_, GlobalAddress(kAudioDevicePropertyTransportType), value),
            kAudioHardwareUnsupportedOperationError);
}

TEST_F(LoadedDriver, InterfaceQueriesAnswerWithTheDriverReference) {
  AudioServerPlugInDriverRef driver = host_.DriverOf(device_);
  struct QueryCase {
    const char* name;
    CFUUIDRef uuid;
    HRESULT result;
    bool gives_driver;
  };
  const QueryCase cases[] = {
      {"IUnknown", IUnknownUUID, S_OK, true},
      {"driver interface", kAudioServerPlugInDriverInterfaceUUID, S_OK, true},
      {"plug-in type", kAudioServerPlugInTypeUUID, E_NOINTERFACE, false},
  };
  for (const QueryCase& c : cases) {
    // Starts as a non-null marker, so a null after the refused query shows that the driver cleared
    // the pointer itself.
    void* answer = reinterpret_cast<void*>(0x1);
    EXPECT_EQ((*driver)->QueryInterface(driver, CFUUIDGetUUIDBytes(c.uuid), &answer), c.result)
        << c.name;
    EXPECT_EQ(answer, c.gives_driver ? static_cast<void*>(driver) : nullptr) << c.name;
    // A successful QueryInterface adds a reference for the caller, which is given back here to
    // keep the count balanced.
    if (c.gives_driver) (*driver)->Release(driver);
  }
  // Only the difference between the two counts is checked, so the test does not depend on how many
  // references are held elsewhere.
  const ULONG after_add = (*driver)->AddRef(driver);
  EXPECT_EQ((*driver)->Release(driver), after_add - 1);
}

// Opens the module without a host, so the test sees the factory's raw answers.
TEST(DortaluneFactory, AnswersOnlyThePlugInTypeAndBuildsOnce) {
  const std::filesystem::path folder = dortalune_test::FreshPluginFolder();
  sim::PluginModuleResult opened =
      sim::PluginModule::Open((folder / "DortaluneAudio.so").string(), "DortaluneEntryPoint");
  ASSERT_TRUE(opened.module) << opened.failure->Describe();
  sim::PlugInFactoryFunction factory = opened.module->factory();
  CFUUIDRef other = kAudioServerPlugInDriverInterfaceUUID;

  EXPECT_EQ(factory(nullptr, other), nullptr);
  EXPECT_EQ(factory(nullptr, nullptr), nullptr);
  void* first = factory(nullptr, kAudioServerPlugInTypeUUID);
  ASSERT_NE(first, nullptr);
  // The type is checked before the existing driver is handed out, so a wrong type still gets null
  // after the build.
  EXPECT_EQ(factory(nullptr, other), nullptr);
  // The factory matches types with CFEqual, so a UUID created from the same bytes must be accepted
  // too. Getting the same pointer as before shows that no second driver was built.
  CFUUIDRef created =
      CFUUIDCreateFromUUIDBytes(nullptr, CFUUIDGetUUIDBytes(kAudioServerPlugInTypeUUID));
  EXPECT_EQ(factory(nullptr, created), first);
  CFRelease(created);
}

// Collects what is written to the standard error stream while it lives.
class CapturedStderr {
 public:
  CapturedStderr() : file_(std::tmpfile()) {
    // Pushes out anything still buffered, so that earlier output does not end up in the capture.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    // Redirects the descriptor rather than the stdio stream, so writes that bypass stdio, such as
    // those of syslog, are caught as well.
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~CapturedStderr() {
    Restore();
    std::fclose(file_);
  }
  // Ends the capture and returns what was collected. Output written after the first call goes to
  // the original stream and is not included.
  std::string Text() {
    Restore();
    // The redirected descriptor shares its file offset with file_, which therefore stands at the
    // end of the captured text.
    std::rewind(file_);
    std::string text;
    // c is an int so that a 0xFF byte stays distinct from EOF.
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text += static_cast<char>(c);
    return text;
  }

 private:
  void Restore() {
    // A saved_ of -1 means the stream is already back, so the destructor can call this again after
    // Text without harm.
    if (saved_ < 0) return;
    // Flushed while the descriptor still points at the file, so that buffered text belongs to the
    // capture.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

// The kit traces initialisation, clients and the starting and stopping of
// I/O through the driver's tracer. The system log also goes to the standard
// error stream here, so a trace sent anywhere would show.
TEST(DortaluneTracer, TheDriverTracesNothing) {
  openlog("driver_device_test", LOG_PERROR, LOG_USER);
  {
    // Proves that the capture works: the kit's default tracer must show up in it, or the empty
    // text expected at the end would mean nothing. The block closes this capture before the next
    // one opens.
    CapturedStderr kit_default;
    aspl::Tracer().Message("probe %d", 1);
    ASSERT_NE(kit_default.Text().find("probe 1"), std::string::npos)
        << "the system log does not reach the standard error stream";
  }
  // Opened before the host exists and read after the host is destroyed, so traces from loading and
  // teardown would be caught too.
  CapturedStderr captured;
  {
    sim::PluginHost host;
    const AudioObjectID device = dortalune_test::StartFreshDriver(host, {1});
    std::vector<Float32> block(64, 0.5f);
    EXPECT_EQ(host.RunOutputCycle(device, 1, 64, block), kAudioHardwareNoError);
    EXPECT_EQ(host.RunInputCycle(device, 1, 64, block), kAudioHardwareNoError);
    EXPECT_EQ(host.StopIO(device, 1), kAudioHardwareNoError);
    EXPECT_EQ(host.RemoveClient(device, 1), kAudioHardwareNoError);
  }
  EXPECT_EQ(captured.Text(), "");
  closelog();
}

TEST(DortaluneModule, ExportsTheFactoryAndNothingElseOfItsOwn) {
  kd::testing::ProcessOptions options;
  // Lists the dynamic symbols that the module itself defines, leaving out those it merely imports.
  options.args = {"-D", "--defined-only", DORTALUNE_MODULE};
  const kd::testing::ProcessResult nm = kd::testing::RunProcess("/usr/bin/nm", "", options);
  ASSERT_EQ(nm.exit_code, 0) << nm.err;
  std::vector<std::string> names;
  std::istringstream lines(nm.out);
  for (std::string line; std::getline(lines, line);) {
    // The symbol name is the last field of a line: "0000000000001130 T DortaluneEntryPoint" gives
    // "DortaluneEntryPoint". A line without a space is kept whole.
    const size_t last_space = line.rfind(' ');
    names.push_back(last_space == std::string::npos ? line : line.substr(last_space + 1));
  }
  // Compares the complete list, so a single additional export, including one from the kit, fails
  // the test.
  EXPECT_EQ(names, std::vector<std::string>{"DortaluneEntryPoint"}) << nm.out;
}

}  // namespace
