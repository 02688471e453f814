// The driver interface is C: whatever a handler throws comes back to the
// server as a failing status, and the driver keeps working.
#include <gtest/gtest.h>

#include <aspl/Driver.hpp>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Serves as both the I/O and the control handler, so one flag switches both failures on and off.
// The two callbacks throw different exception types; the others keep their inherited defaults.
class ThrowingHandler : public aspl::IORequestHandler, public aspl::ControlRequestHandler {
 public:
  void OnWriteMixedOutput(const std::shared_ptr<aspl::Stream>&, Float64, Float64, const void*,
                          UInt32) override {
    if (throwing) throw std::runtime_error("write-mix");
  }
  OSStatus OnStartIO() override {
    if (throwing) throw std::logic_error("start");
    return kAudioHardwareNoError;
  }
  bool throwing = true;
};

TEST(DriverEntries, AThrowingHandlerGivesAFailingStatus) {
  auto context =
      std::make_shared<aspl::Context>(std::make_shared<aspl::Tracer>(aspl::Tracer::Mode::Noop));
  auto plugin = std::make_shared<aspl::Plugin>(context);
  auto device = std::make_shared<aspl::Device>(context);
  auto handler = std::make_shared<ThrowingHandler>();
  device->SetIOHandler(handler);
  device->SetControlHandler(handler);
  aspl::StreamParameters params;
  // Only the ID is kept, because the C entry points name a stream by its ID.
  const AudioObjectID stream = device->AddStreamWithControlsAsync(params)->GetID();
  plugin->AddDevice(device);
  aspl::Driver driver(context, plugin);
  // The calls below go through the C function table, as the server's do, and not to the device
  // directly. That boundary is where an exception has to become a status.
  AudioServerPlugInDriverRef ref = driver.GetReference();
  const AudioObjectID id = device->GetID();

  EXPECT_EQ((*ref)->StartIO(ref, id, 1), kAudioHardwareUnspecifiedError);
  handler->throwing = false;
  // The call that has just failed succeeds when repeated, so the failed start did not block a
  // later one.
  ASSERT_EQ((*ref)->StartIO(ref, id, 1), kAudioHardwareNoError);
  handler->throwing = true;
  AudioServerPlugInIOCycleInfo cycle{};
  // 16 frames with room for two channels make 32 samples.
  std::vector<Float32> buffer(32, 0.0f);
  EXPECT_EQ((*ref)->DoIOOperation(ref, id, stream, 1, kAudioServerPlugInIOOperationWriteMix, 16,
                                  &cycle, buffer.data(), nullptr),
            kAudioHardwareUnspecifiedError);
  handler->throwing = false;
  // Repeats the failed operation with the same arguments, so the only difference is that the
  // handler no longer throws.
  EXPECT_EQ((*ref)->DoIOOperation(ref, id, stream, 1, kAudioServerPlugInIOOperationWriteMix, 16,
                                  &cycle, buffer.data(), nullptr),
            kAudioHardwareNoError);
}

}  // namespace
