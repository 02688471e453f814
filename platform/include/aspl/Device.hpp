// An audio device: its identity and clock settings, its streams and
// controls, its clients, and its I/O.
//
// The device answers its properties from its parameters and reports its
// transport type as virtual. Streams and controls added while an audio
// server is attached are added as configuration changes that the server asks
// the device to perform; without a server they are added at once.
//
// I/O: every I/O operation, starting and stopping I/O, and the zero time
// stamp query run under the device's recursive I/O lock. The clock starts
// when the first client starts I/O: that moment is the anchor, and zero time
// stamps follow every zero-time-stamp period (the sample rate when the
// period is 0). With mixing on, the device asks for the mix of its output
// stream's clients (process-mix, write-mix); otherwise for each client's
// output, processed one by one (process-output, mix-output).
#ifndef KD_PLATFORM_ASPL_DEVICE_HPP_
#define KD_PLATFORM_ASPL_DEVICE_HPP_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <aspl/Client.hpp>
#include <aspl/ControlRequestHandler.hpp>
#include <aspl/IORequestHandler.hpp>
#include <aspl/MuteControl.hpp>
#include <aspl/Object.hpp>
#include <aspl/Stream.hpp>
#include <aspl/VolumeControl.hpp>

namespace aspl {

struct DeviceParameters {
  std::string Name = "libASPL Device";
  std::string Manufacturer = "libASPL";
  std::string DeviceUID;
  std::string ModelUID;
  std::string SerialNumber;
  std::string FirmwareVersion;
  std::string IconURL;
  std::string ConfigurationApplicationBundleID;
  bool CanBeDefault = true;
  bool CanBeDefaultForSystemSounds = true;
  UInt32 SampleRate = 44100;
  UInt32 ChannelCount = 2;
  UInt32 Latency = 0;
  UInt32 SafetyOffset = 0;
  UInt32 ZeroTimeStampPeriod = 0;
  bool ClockIsStable = true;
  UInt32 ClockAlgorithm = kAudioDeviceClockAlgorithmSimpleIIR;
  UInt32 ClockDomain = 0;
  bool EnableMixing = true;
  bool EnableRealtimeTracing = false;
};

class Device : public Object {
 public:
  Device(std::shared_ptr<const Context> context,
         const DeviceParameters& params = DeviceParameters());
  ~Device() override;

  Float64 GetNominalSampleRate() const { return params_.SampleRate; }
  UInt32 GetZeroTimeStampPeriod() const;
  bool IsRunning() const;

  // The handlers the device calls; both default to the kit's own behaviour.
  void SetIOHandler(std::shared_ptr<IORequestHandler> handler);
  void SetControlHandler(std::shared_ptr<ControlRequestHandler> handler);

  // Makes a stream with `params`, a volume and a mute control of the
  // stream's scope, attaches both to the stream and adds all three.
  std::shared_ptr<Stream> AddStreamWithControlsAsync(const StreamParameters& params);

  std::vector<AudioObjectID> GetOwnedObjectIDs() const override;

  // The driver interface's device calls.
  OSStatus AddClient(const ClientInfo& info);
  OSStatus RemoveClient(const ClientInfo& info);
  OSStatus PerformConfigurationChange(UInt64 action, void* info);
  OSStatus AbortConfigurationChange(UInt64 action, void* info);
  OSStatus StartIO(UInt32 client_id);
  OSStatus StopIO(UInt32 client_id);
  OSStatus GetZeroTimeStamp(UInt32 client_id, Float64* out_sample_time, UInt64* out_host_time,
                            UInt64* out_seed);
  OSStatus WillDoIOOperation(UInt32 client_id, UInt32 operation_id, Boolean* out_will_do,
                             Boolean* out_will_do_in_place) const;
  OSStatus BeginIOOperation(UInt32 client_id, UInt32 operation_id, UInt32 frame_count,
                            const AudioServerPlugInIOCycleInfo* cycle_info);
  OSStatus DoIOOperation(AudioObjectID stream_id, UInt32 client_id, UInt32 operation_id,
                         UInt32 frame_count, const AudioServerPlugInIOCycleInfo* cycle_info,
                         void* main_buffer, void* secondary_buffer);
  OSStatus EndIOOperation(UInt32 client_id, UInt32 operation_id, UInt32 frame_count,
                          const AudioServerPlugInIOCycleInfo* cycle_info);

 protected:
  std::optional<PropertyValue> GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                UInt32 qualifier_size,
                                                const void* qualifier) const override;

 private:
  // Runs `change` at once without a server, or as a configuration change
  // the server is asked to perform.
  void ApplyChange(std::function<void()> change);
  void AddStreamAsync(std::shared_ptr<Stream> stream);
  void AddControlAsync(std::shared_ptr<Object> control);
  std::vector<std::shared_ptr<Stream>> GetStreams() const;
  bool HasStream(Direction direction) const;

  const DeviceParameters params_;
  // The I/O lock; it also guards the handlers, streams, controls, clients,
  // pending changes and the clock.
  mutable std::recursive_mutex io_mutex_;
  std::shared_ptr<IORequestHandler> io_handler_;
  std::shared_ptr<ControlRequestHandler> control_handler_;
  std::vector<std::shared_ptr<Stream>> streams_;
  std::vector<std::shared_ptr<Object>> controls_;
  std::map<UInt32, std::shared_ptr<Client>> clients_;
  std::map<UInt64, std::function<void()>> pending_changes_;
  UInt64 next_change_ = 1;
  UInt32 running_clients_ = 0;
  UInt64 anchor_host_time_ = 0;
  Float64 zero_sample_time_ = 0.0;
  UInt64 zero_host_time_ = 0;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_DEVICE_HPP_
