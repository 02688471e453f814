// DortaluneAudio: the virtual microphone plug-in. Its factory builds the
// whole driver once per process on the first request for the
// AudioServerPlugIn type; whatever the server mixes into the device's output
// stream comes back out of its input stream.
#include <CoreAudio/AudioServerPlugIn.h>
#include <CoreFoundation/CoreFoundation.h>

#include <aspl/Driver.hpp>

#include <memory>

#include "dortalune_io_handler.h"
#include "dortalune_ring.h"

namespace {

constexpr AudioStreamBasicDescription DeviceSampleFormat = {
    48000.0,                                             // mSampleRate
    kAudioFormatLinearPCM,                               // mFormatID
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,  // mFormatFlags
    4,                                                   // mBytesPerPacket
    1,                                                   // mFramesPerPacket
    4,                                                   // mBytesPerFrame
    1,                                                   // mChannelsPerFrame
    32,                                                  // mBitsPerChannel
    0,                                                   // mReserved
};

aspl::StreamParameters streamParameters(aspl::Direction direction) {
  aspl::StreamParameters params;
  params.Direction = direction;
  params.StartingChannel = 1;
  params.Format = DeviceSampleFormat;
  params.Latency = 0;
  return params;
}

// Builds the object graph; afterwards the returned driver holds everything
// through one chain of shared ownership: driver, plug-in, device, handler,
// ring.
std::shared_ptr<aspl::Driver> createDriver() {
  auto tracer =
      std::make_shared<aspl::Tracer>(aspl::Tracer::Mode::Noop, aspl::Tracer::Style::Hierarchical);
  auto context = std::make_shared<aspl::Context>(tracer);
  auto plugin = std::make_shared<aspl::Plugin>(context, aspl::PluginParameters());

  aspl::DeviceParameters deviceParams;
  deviceParams.Name = "Kelvarine Virtual Mic";
  deviceParams.Manufacturer = "Kelvarine";
  deviceParams.DeviceUID = "com.dortalune.audio.virtualmic";
  deviceParams.ModelUID = "com.dortalune.audio.virtualmic.model";
  deviceParams.SampleRate = 48000;
  deviceParams.ChannelCount = 1;
  deviceParams.EnableMixing = true;
  auto device = std::make_shared<aspl::Device>(context, deviceParams);

  auto ring = std::make_shared<DortaluneRing>();
  auto handler = std::make_shared<DortaluneIOHandler>(ring);
  device->SetIOHandler(handler);
  device->SetControlHandler(handler);
  device->AddStreamWithControlsAsync(streamParameters(aspl::Direction::Output));
  device->AddStreamWithControlsAsync(streamParameters(aspl::Direction::Input));
  plugin->AddDevice(device);

  return std::make_shared<aspl::Driver>(context, plugin);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* DortaluneEntryPoint(
    CFAllocatorRef allocator, CFUUIDRef requestedTypeUUID);

extern "C" void* DortaluneEntryPoint(CFAllocatorRef, CFUUIDRef requestedTypeUUID) {
  if (!CFEqual(requestedTypeUUID, kAudioServerPlugInTypeUUID)) return nullptr;
  try {
    // Built by the first caller; concurrent first callers wait for it, and a
    // build that fails (memory runs out) is retried by the next call.
    static const std::shared_ptr<aspl::Driver> driver = createDriver();
    return driver->GetReference();
  } catch (...) {
    // The server calls in through C: nothing may be thrown back at it.
    return nullptr;
  }
}
