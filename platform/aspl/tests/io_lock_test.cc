// The device's I/O lock: a handler callback runs while the device holds it,
// the callback may call back into the device (the lock is recursive), and
// starting and stopping I/O, the zero time stamp and every other I/O
// operation wait until the callback has returned.
#include <gtest/gtest.h>

#include <aspl/Driver.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds the write-mix callback until it is released, after asking the
// device for its zero time stamp from inside the callback.
class HoldingHandler : public aspl::IORequestHandler {
 public:
  void OnWriteMixedOutput(const std::shared_ptr<aspl::Stream>&, Float64, Float64, const void*,
                          UInt32) override {
    Float64 sample_time = 0.0;
    UInt64 host_time = 0;
    UInt64 seed = 0;
    // Runs on the thread that already holds the device's I/O lock, so it can return only if the
    // owner may take that lock again.
    nested_status = device->GetZeroTimeStamp(1, &sample_time, &host_time, &seed);
    // This mutex is the handler's own. It is taken after the nested call, so once inside_ is true
    // nested_status has been set as well.
    std::unique_lock lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    // The predicate keeps a spurious wake-up, or the notification for inside_, from ending the
    // wait. If Release() came first, the wait ends at once.
    changed_.wait(lock, [this] { return released_; });
  }

  void AwaitInside() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return inside_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // Not owned. HeldDevice sets it before I/O starts, and the device must outlive the callback.
  aspl::Device* device = nullptr;
  // Starts at -1, which differs from kAudioHardwareNoError, so a callback that never ran cannot
  // pass for a success.
  std::atomic<OSStatus> nested_status{-1};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  // Never goes back to false, so a handler holds callbacks only until its first release; later
  // ones pass straight through.
  bool released_ = false;
};

// A device with one output and one input stream, client 1 added and I/O started, ready for a
// write-mix that stops inside the handler.
struct HeldDevice {
  HeldDevice() {
    auto context =
        std::make_shared<aspl::Context>(std::make_shared<aspl::Tracer>(aspl::Tracer::Mode::Noop));
    device = std::make_shared<aspl::Device>(context);
    handler = std::make_shared<HoldingHandler>();
    handler->device = device.get();
    device->SetIOHandler(handler);
    aspl::StreamParameters params;
    params.Direction = aspl::Direction::Output;
    output = device->AddStreamWithControlsAsync(params)->GetID();
    params.Direction = aspl::Direction::Input;
    input = device->AddStreamWithControlsAsync(params)->GetID();
    EXPECT_EQ(device->AddClient({1, 0}), kAudioHardwareNoError);
    EXPECT_EQ(device->StartIO(1), kAudioHardwareNoError);
  }

  // With the write-mix operation this blocks until the handler is released, so the test calls it
  // from a thread of its own.
  OSStatus Do(AudioObjectID stream, UInt32 operation) {
    return device->DoIOOperation(stream, 1, operation, kFrames, &cycle, buffer.data(), nullptr);
  }

  static constexpr UInt32 kFrames = 16;
  std::shared_ptr<aspl::Device> device;
  std::shared_ptr<HoldingHandler> handler;
  AudioObjectID output = 0;
  AudioObjectID input = 0;
  AudioServerPlugInIOCycleInfo cycle{};
  std::vector<Float32> buffer = std::vector<Float32>(kFrames * 2, 0.0f);
  // For the second thread's read-input, so that it does not share memory with the write in
  // progress.
  std::vector<Float32> other_buffer = std::vector<Float32>(kFrames * 2, 0.0f);
};

struct WaitingCall {
  const char* name;
  std::function<OSStatus(HeldDevice&)> call;
};

// For each call, one thread stops inside the write-mix callback while a second thread makes the
// call. The call must stay blocked until the release and then succeed.
TEST(DeviceIOLock, IsHeldAroundEachOperationAndTakenAgainFromInsideIt) {
  const WaitingCall calls[] = {
      {"start I/O", [](HeldDevice& d) { return d.device->StartIO(2); }},
      {"stop I/O", [](HeldDevice& d) { return d.device->StopIO(1); }},
      {"zero time stamp",
       [](HeldDevice& d) {
         Float64 sample_time = 0.0;
         UInt64 host_time = 0;
         UInt64 seed = 0;
         return d.device->GetZeroTimeStamp(1, &sample_time, &host_time, &seed);
       }},
      {"read-input",
       [](HeldDevice& d) {
         return d.device->DoIOOperation(d.input, 1, kAudioServerPlugInIOOperationReadInput,
                                        HeldDevice::kFrames, &d.cycle, d.other_buffer.data(),
                                        nullptr);
       }},
      {"begin an operation",
       [](HeldDevice& d) {
         return d.device->BeginIOOperation(1, kAudioServerPlugInIOOperationReadInput,
                                           HeldDevice::kFrames, &d.cycle);
       }},
      {"end an operation",
       [](HeldDevice& d) {
         return d.device->EndIOOperation(1, kAudioServerPlugInIOOperationReadInput,
                                         HeldDevice::kFrames, &d.cycle);
       }},
  };
  for (const WaitingCall& c : calls) {
    SCOPED_TRACE(c.name);
    // Each case gets a new device, since a handler's release is final and the start and stop cases
    // change the I/O state.
    HeldDevice held;
    OSStatus write_status = -1;
    std::thread writer(
        [&] { write_status = held.Do(held.output, kAudioServerPlugInIOOperationWriteMix); });
    // Without this wait the second thread could take the lock before the writer does, and its call
    // would finish early with the lock working as it should.
    held.handler->AwaitInside();

    // Atomic because it is read while the second thread may still run. The plain status variables
    // are read only after the joins.
    std::atomic<bool> finished{false};
    OSStatus status = -1;
    std::thread other([&] {
      status = c.call(held);
      finished.store(true);
    });
    // Long enough for an unlocked call to finish many times over.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // EXPECT and not ASSERT: leaving the test here would destroy two joinable threads, which ends
    // the process.
    EXPECT_FALSE(finished.load()) << "ran while a callback held the I/O lock";
    held.handler->Release();
    writer.join();
    other.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(status, kAudioHardwareNoError);
    EXPECT_EQ(write_status, kAudioHardwareNoError);
    EXPECT_EQ(held.handler->nested_status.load(), kAudioHardwareNoError);
  }
}

}  // namespace
