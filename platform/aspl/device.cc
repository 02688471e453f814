/*
 * Implements an audio device that the host drives through property queries, client and IO calls.
 * Streams and controls are added through configuration changes: a change is queued under a number,
 * and the host later performs or aborts it by that number. IO starts with the first StartIO, which
 * sets the clock anchor that the zero time stamps are counted from, and each IO operation is then
 * passed to the IO handler. The mutex io_mutex_ guards the streams, controls, clients, handlers,
 * pending changes and clock state, and handlers are called while it is held.
 */
#include <cmath>

#include <aspl/Device.hpp>

#include "host_clock.h"

namespace aspl {

// Starts with default handlers, so the other methods can call them without a null check.
Device::Device(std::shared_ptr<const Context> context, const DeviceParameters& params)
    : Object(std::move(context), kAudioDeviceClassID, kAudioObjectClassID),
      params_(params),
      io_handler_(std::make_shared<IORequestHandler>()),
      control_handler_(std::make_shared<ControlRequestHandler>()) {}

Device::~Device() = default;

// A period of 0 in the parameters means one second of frames: at a SampleRate of 48000 the period
// is 48000.
UInt32 Device::GetZeroTimeStampPeriod() const {
  return params_.ZeroTimeStampPeriod != 0 ? params_.ZeroTimeStampPeriod : params_.SampleRate;
}

bool Device::IsRunning() const {
  std::lock_guard lock(io_mutex_);
  return running_clients_ > 0;
}

// Null brings back a default handler, which keeps the pointer valid for DoIOOperation. The lock
// makes the swap wait for an operation in progress.
void Device::SetIOHandler(std::shared_ptr<IORequestHandler> handler) {
  std::lock_guard lock(io_mutex_);
  io_handler_ = handler ? std::move(handler) : std::make_shared<IORequestHandler>();
}

void Device::SetControlHandler(std::shared_ptr<ControlRequestHandler> handler) {
  std::lock_guard lock(io_mutex_);
  control_handler_ = handler ? std::move(handler) : std::make_shared<ControlRequestHandler>();
}

// Builds a stream with a volume and a mute control in the stream's scope. Both are attached before
// the stream is handed over, so it never appears in streams_ without them. With a host set, the
// three additions are separate pending changes, and the returned stream may not be listed yet.
std::shared_ptr<Stream> Device::AddStreamWithControlsAsync(const StreamParameters& params) {
  auto stream = std::make_shared<Stream>(GetContext(), GetID(), params);
  VolumeControlParameters volume_params;
  volume_params.Scope = stream->GetScope();
  MuteControlParameters mute_params;
  mute_params.Scope = stream->GetScope();
  auto volume = std::make_shared<VolumeControl>(GetContext(), volume_params);
  auto mute = std::make_shared<MuteControl>(GetContext(), mute_params);
  stream->AttachVolumeControl(volume);
  stream->AttachMuteControl(mute);
  AddStreamAsync(stream);
  AddControlAsync(volume);
  AddControlAsync(mute);
  return stream;
}

void Device::AddStreamAsync(std::shared_ptr<Stream> stream) {
  // The owner is set before the change is queued, so the stream already has it when it becomes
  // visible.
  stream->SetOwner(GetID());
  // The captured pointer keeps the stream alive until the change is performed or aborted. The
  // change also captures this device, which must still exist when it runs.
  ApplyChange([this, stream] {
    streams_.push_back(stream);
    NotifyPropertiesChanged({kAudioDevicePropertyStreams, kAudioObjectPropertyOwnedObjects});
  });
}

void Device::AddControlAsync(std::shared_ptr<Object> control) {
  control->SetOwner(GetID());
  ApplyChange([this, control] {
    controls_.push_back(control);
    NotifyPropertiesChanged({kAudioObjectPropertyControlList, kAudioObjectPropertyOwnedObjects});
  });
}

// Runs the change at once when there is no host; otherwise stores it under a new number and asks
// the host for permission. PerformConfigurationChange or AbortConfigurationChange then finds it by
// that number.
void Device::ApplyChange(std::function<void()> change) {
  AudioServerPlugInHostRef host = GetContext()->Host.load();
  UInt64 action = 0;
  {
    std::lock_guard lock(io_mutex_);
    if (host == nullptr) {
      change();
      return;
    }
    action = next_change_++;
    pending_changes_.emplace(action, std::move(change));
  }
  // Called after the lock is released, because the host may answer with
  // PerformConfigurationChange, which takes the same lock. The change is already stored by then,
  // so it can be found.
  host->RequestDeviceConfigurationChange(host, GetID(), action, nullptr);
}

// Runs a stored change once: it is removed first, so an unknown or repeated number gives an error.
OSStatus Device::PerformConfigurationChange(UInt64 action, void*) {
  std::function<void()> change;
  {
    std::lock_guard lock(io_mutex_);
    auto found = pending_changes_.find(action);
    if (found == pending_changes_.end()) return kAudioHardwareIllegalOperationError;
    change = std::move(found->second);
    pending_changes_.erase(found);
    // Runs under the lock, so no IO operation sees the lists half changed.
    change();
  }
  return kAudioHardwareNoError;
}

// Drops the change without running it, along with the stream or control it kept alive. An unknown
// number is no error here.
OSStatus Device::AbortConfigurationChange(UInt64 action, void*) {
  std::lock_guard lock(io_mutex_);
  pending_changes_.erase(action);
  return kAudioHardwareNoError;
}

// Returns a copy, so callers can go through the streams without holding the lock.
std::vector<std::shared_ptr<Stream>> Device::GetStreams() const {
  std::lock_guard lock(io_mutex_);
  return streams_;
}

std::vector<AudioObjectID> Device::GetOwnedObjectIDs() const {
  std::lock_guard lock(io_mutex_);
  std::vector<AudioObjectID> ids;
  for (const auto& stream : streams_) ids.push_back(stream->GetID());
  for (const auto& control : controls_) ids.push_back(control->GetID());
  return ids;
}

bool Device::HasStream(Direction direction) const {
  std::lock_guard lock(io_mutex_);
  for (const auto& stream : streams_) {
    if (stream->GetDirection() == direction) return true;
  }
  return false;
}

// Registers a client under its ID, which must not be in use. The control handler creates the
// client object and can refuse by returning null, in which case nothing is stored.
OSStatus Device::AddClient(const ClientInfo& info) {
  std::lock_guard lock(io_mutex_);
  if (clients_.count(info.ClientID) != 0) return kAudioHardwareIllegalOperationError;
  std::shared_ptr<Client> client = control_handler_->OnAddClient(info);
  if (!client) return kAudioHardwareUnspecifiedError;
  clients_.emplace(info.ClientID, std::move(client));
  GetContext()->Tracer->Message("Device::AddClient() id=%u", info.ClientID);
  return kAudioHardwareNoError;
}

OSStatus Device::RemoveClient(const ClientInfo& info) {
  std::lock_guard lock(io_mutex_);
  auto found = clients_.find(info.ClientID);
  if (found == clients_.end()) return kAudioHardwareIllegalOperationError;
  // Taken out of the map before the entry is erased, so the client still exists when the handler
  // is told of its removal.
  std::shared_ptr<Client> client = std::move(found->second);
  clients_.erase(found);
  control_handler_->OnRemoveClient(std::move(client));
  GetContext()->Tracer->Message("Device::RemoveClient() id=%u", info.ClientID);
  return kAudioHardwareNoError;
}

// Only the first start reaches the control handler and resets the clock; later ones just raise the
// count. Clients are counted, not remembered: client_id is used for tracing alone.
OSStatus Device::StartIO(UInt32 client_id) {
  std::lock_guard lock(io_mutex_);
  if (running_clients_ == 0) {
    const OSStatus status = control_handler_->OnStartIO();
    // The count is still 0 here, so after a failure the device is not running and the next start
    // tries again.
    if (status != kAudioHardwareNoError) return status;
    anchor_host_time_ = HostTicksNow();
    zero_sample_time_ = 0.0;
    zero_host_time_ = anchor_host_time_;
  }
  ++running_clients_;
  GetContext()->Tracer->Message("Device::StartIO() client=%u", client_id);
  return kAudioHardwareNoError;
}

OSStatus Device::StopIO(UInt32 client_id) {
  std::lock_guard lock(io_mutex_);
  // Also keeps the unmatched stop from taking the count below zero.
  if (running_clients_ == 0) return kAudioHardwareNotRunningError;
  if (--running_clients_ == 0) control_handler_->OnStopIO();
  GetContext()->Tracer->Message("Device::StopIO() client=%u", client_id);
  return kAudioHardwareNoError;
}

// Reports the latest period boundary that has passed, as a sample time and its host time. With a
// period of 48000 at a rate of 48000, a call 2.5 seconds after the start gives floor(2.5) = 2
// periods, so sample time 96000 and a host time two seconds after the anchor.
OSStatus Device::GetZeroTimeStamp(UInt32, Float64* out_sample_time, UInt64* out_host_time,
                                  UInt64* out_seed) {
  std::lock_guard lock(io_mutex_);
  if (out_sample_time == nullptr || out_host_time == nullptr || out_seed == nullptr) {
    return kAudioHardwareIllegalOperationError;
  }
  if (running_clients_ == 0) return kAudioHardwareNotRunningError;
  const Float64 period = GetZeroTimeStampPeriod();
  const Float64 ticks_per_period = period * kHostTicksPerSecond / GetNominalSampleRate();
  const Float64 elapsed = static_cast<Float64>(HostTicksNow() - anchor_host_time_);
  const Float64 periods = std::floor(elapsed / ticks_per_period);
  zero_sample_time_ = periods * period;
  // Counted from the anchor each time instead of adding to the last stamp, so rounding to whole
  // ticks does not build up. DoIOOperation passes the stored stamp on to the handlers.
  zero_host_time_ = anchor_host_time_ + static_cast<UInt64>(periods * ticks_per_period);
  *out_sample_time = zero_sample_time_;
  *out_host_time = zero_host_time_;
  *out_seed = 1;
  return kAudioHardwareNoError;
}

// Tells the host which operations to send. Input needs an input stream. For output, EnableMixing
// chooses between the per-client operations and the mixed ones, so the two kinds are never both
// accepted.
OSStatus Device::WillDoIOOperation(UInt32, UInt32 operation_id, Boolean* out_will_do,
                                   Boolean* out_will_do_in_place) const {
  if (out_will_do == nullptr || out_will_do_in_place == nullptr) {
    return kAudioHardwareIllegalOperationError;
  }
  bool will_do = false;
  switch (operation_id) {
    case kAudioServerPlugInIOOperationReadInput:
    case kAudioServerPlugInIOOperationProcessInput:
      will_do = HasStream(Direction::Input);
      break;
    case kAudioServerPlugInIOOperationProcessOutput:
    case kAudioServerPlugInIOOperationMixOutput:
      will_do = !params_.EnableMixing && HasStream(Direction::Output);
      break;
    case kAudioServerPlugInIOOperationProcessMix:
    case kAudioServerPlugInIOOperationWriteMix:
      will_do = params_.EnableMixing && HasStream(Direction::Output);
      break;
    default:
      break;
  }
  *out_will_do = will_do;
  *out_will_do_in_place = true;
  return kAudioHardwareNoError;
}

// Nothing needs preparing; the call only waits for whoever holds the lock.
OSStatus Device::BeginIOOperation(UInt32, UInt32, UInt32, const AudioServerPlugInIOCycleInfo*) {
  std::lock_guard lock(io_mutex_);
  return kAudioHardwareNoError;
}

OSStatus Device::EndIOOperation(UInt32, UInt32, UInt32, const AudioServerPlugInIOCycleInfo*) {
  std::lock_guard lock(io_mutex_);
  return kAudioHardwareNoError;
}

// Finds the stream, and the client where one is needed, then calls the handler method for the
// operation. Raw reads and writes get a size in bytes, the processing steps get samples with frame
// and channel counts. Unknown operations do nothing and succeed.
OSStatus Device::DoIOOperation(AudioObjectID stream_id, UInt32 client_id, UInt32 operation_id,
                               UInt32 frame_count, const AudioServerPlugInIOCycleInfo* cycle_info,
                               void* main_buffer, void*) {
  std::lock_guard lock(io_mutex_);
  if (cycle_info == nullptr) return kAudioHardwareIllegalOperationError;
  std::shared_ptr<Stream> stream;
  for (const auto& candidate : streams_) {
    if (candidate->GetID() == stream_id) stream = candidate;
  }
  if (!stream) return kAudioHardwareBadStreamError;
  const AudioStreamBasicDescription& format = stream->GetVirtualFormat();
  // Multiplied in 64 bits so that an overflow can be seen: 536870912 frames of 8 bytes make
  // 4294967296, which would wrap to 0 in 32 bits but is rejected by the next check.
  const UInt64 byte_count = UInt64{frame_count} * format.mBytesPerFrame;
  if (byte_count > UINT32_MAX) return kAudioHardwareIllegalOperationError;
  const auto bytes = static_cast<UInt32>(byte_count);
  const UInt32 channels = format.mChannelsPerFrame;
  auto* frames = static_cast<Float32*>(main_buffer);
  const Float64 input_time = cycle_info->mInputTime.mSampleTime;
  const Float64 output_time = cycle_info->mOutputTime.mSampleTime;
  if (params_.EnableRealtimeTracing) {
    GetContext()->Tracer->Message("Device::DoIOOperation() op=%u frames=%u", operation_id,
                                  frame_count);
  }

  std::shared_ptr<Client> client;
  // Only per-client operations look up the client. The mixed ones belong to no single client, so
  // their client_id is not checked.
  switch (operation_id) {
    case kAudioServerPlugInIOOperationReadInput:
    case kAudioServerPlugInIOOperationProcessInput:
    case kAudioServerPlugInIOOperationProcessOutput:
    case kAudioServerPlugInIOOperationMixOutput: {
      auto found = clients_.find(client_id);
      if (found == clients_.end()) return kAudioHardwareIllegalOperationError;
      client = found->second;
      break;
    }
    default:
      break;
  }

  switch (operation_id) {
    case kAudioServerPlugInIOOperationReadInput:
      io_handler_->OnReadClientInput(client, stream, zero_sample_time_, input_time, main_buffer,
                                     bytes);
      break;
    case kAudioServerPlugInIOOperationProcessInput:
      io_handler_->OnProcessClientInput(client, stream, zero_sample_time_, input_time, frames,
                                        frame_count, channels);
      break;
    case kAudioServerPlugInIOOperationProcessOutput:
      io_handler_->OnProcessClientOutput(client, stream, zero_sample_time_, output_time, frames,
                                         frame_count, channels);
      break;
    case kAudioServerPlugInIOOperationMixOutput:
      io_handler_->OnWriteClientOutput(client, stream, zero_sample_time_, output_time, main_buffer,
                                       bytes);
      break;
    case kAudioServerPlugInIOOperationProcessMix:
      io_handler_->OnProcessMixedOutput(stream, zero_sample_time_, output_time, frames, frame_count,
                                        channels);
      break;
    case kAudioServerPlugInIOOperationWriteMix:
      io_handler_->OnWriteMixedOutput(stream, zero_sample_time_, output_time, main_buffer, bytes);
      break;
    default:
      break;
  }
  return kAudioHardwareNoError;
}

// Answers the device's own properties and leaves the rest to Object. No lock is held across the
// switch, because IsRunning and GetStreams take it themselves.
std::optional<PropertyValue> Device::GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                      UInt32 qualifier_size,
                                                      const void* qualifier) const {
  const auto flag = [](bool value) { return UInt32{value ? 1u : 0u}; };
  switch (address.mSelector) {
    case kAudioObjectPropertyName:
      return params_.Name;
    case kAudioObjectPropertyManufacturer:
      return params_.Manufacturer;
    case kAudioObjectPropertySerialNumber:
      return params_.SerialNumber;
    case kAudioObjectPropertyFirmwareVersion:
      return params_.FirmwareVersion;
    case kAudioDevicePropertyDeviceUID:
      return params_.DeviceUID;
    case kAudioDevicePropertyModelUID:
      return params_.ModelUID;
    case kAudioDevicePropertyConfigurationApplication:
      return params_.ConfigurationApplicationBundleID;
    case kAudioDevicePropertyTransportType:
      return UInt32{kAudioDeviceTransportTypeVirtual};
    case kAudioDevicePropertyClockDomain:
      return params_.ClockDomain;
    case kAudioDevicePropertyDeviceIsAlive:
      return UInt32{1};
    case kAudioDevicePropertyDeviceIsRunning:
      return flag(IsRunning());
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
      return flag(params_.CanBeDefault);
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
      return flag(params_.CanBeDefaultForSystemSounds);
    case kAudioDevicePropertyLatency:
      return params_.Latency;
    case kAudioDevicePropertySafetyOffset:
      return params_.SafetyOffset;
    case kAudioDevicePropertyNominalSampleRate:
      return GetNominalSampleRate();
    case kAudioDevicePropertyAvailableNominalSampleRates:
      // A single range whose ends are equal, so the current rate is the only one offered.
      return std::vector<AudioValueRange>{{GetNominalSampleRate(), GetNominalSampleRate()}};
    case kAudioDevicePropertyIsHidden:
      return UInt32{0};
    case kAudioDevicePropertyZeroTimeStampPeriod:
      return GetZeroTimeStampPeriod();
    case kAudioDevicePropertyClockIsStable:
      return flag(params_.ClockIsStable);
    case kAudioDevicePropertyClockAlgorithm:
      return params_.ClockAlgorithm;
    case kAudioDevicePropertyStreams: {
      std::vector<AudioObjectID> ids;
      for (const auto& stream : GetStreams()) {
        // The global scope lists every stream, any other scope just the streams that have it.
        if (address.mScope == kAudioObjectPropertyScopeGlobal ||
            address.mScope == stream->GetScope()) {
          ids.push_back(stream->GetID());
        }
      }
      return ids;
    }
    case kAudioObjectPropertyControlList: {
      std::lock_guard lock(io_mutex_);
      std::vector<AudioObjectID> ids;
      for (const auto& control : controls_) ids.push_back(control->GetID());
      return ids;
    }
    default:
      return Object::GetPropertyValue(address, qualifier_size, qualifier);
  }
}

}  // namespace aspl
