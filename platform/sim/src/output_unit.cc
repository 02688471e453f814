// The simulated HAL output unit: the AudioToolbox calls of the sink.
//
// A unit is a ComponentInstanceRecord. Its properties and life-cycle state
// are guarded by `state_mutex`; the cycles run under `cycle_mutex`, which Stop
// also takes, so that once Stop has cleared `started` under it no callback is
// running and none follows.
#include <AudioToolbox/AudioToolbox.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sim/output_unit.h"
#include "sim/plugin_host.h"
#include "sim/recording_client.h"
#include "toolbox_state.h"

struct OpaqueAudioComponent {
  AudioComponentDescription description;
};

// Locks nest in the order `state_mutex`, `cycle_mutex`, registry mutex. AudioOutputUnitStart holds
// all three at once, so code that takes them the other way round can deadlock against it.
struct ComponentInstanceRecord {
  int number = 0;

  std::mutex state_mutex;
  // With these defaults a unit can be initialised without any EnableIO call; only a device has to
  // be set first.
  UInt32 output_enabled = 1;
  UInt32 input_enabled = 0;
  AudioDeviceID device = kAudioObjectUnknown;
  AudioStreamBasicDescription format{};
  AURenderCallbackStruct callback{};
  bool initialized = false;

  // The running unit, guarded by `cycle_mutex`.
  std::mutex cycle_mutex;
  std::condition_variable wake;
  bool started = false;
  std::atomic<bool> stopping{false};  // a stop waits for the cycle mutex
  bool threaded = false;              // a render thread runs the cycles
  bool io_running = false;            // the unit is a client of a plug-in device with I/O started
  bool plugin_device = false;
  UInt32 client_id = 0;
  // Copied from the registry when the unit is created, so a later SetBufferFrames does not reach
  // this unit. A manual step puts its own count here for one cycle.
  UInt32 frames = 512;
  Float64 sample_rate = 48000.0;
  // Position of the first frame of the next cycle, in the device's sample time when the unit plays
  // to a plug-in device.
  Float64 sample_time = 0.0;
  // Can be longer than `frames` after a large manual step, so the length of a cycle comes from
  // `frames` and not from the size of this vector.
  std::vector<Float32> buffer;
  std::thread thread;
};

namespace sim {
namespace {

constexpr OSStatus kParamError = -50;

// The only component there is. Callers hold its address, and AudioComponentInstanceNew accepts
// that address and no other.
OpaqueAudioComponent kHALOutput{
    {kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 0, 0}};

// State shared by the whole process. `mutex` guards the members once the constructor has run, and
// it is held only briefly: no cycle and no plug-in call runs under it.
struct Registry {
  Registry();

  std::mutex mutex;
  // A handle counts as live only while it is in this set. The lookup compares the pointer value,
  // and nothing is read through a handle that is not found.
  std::set<AudioUnit> units;
  // Only goes up, so the numbers in the journal start at 1 and are not given again after a
  // dispose.
  int created = 0;
  std::vector<std::string> journal;
  int journal_fd = -1;  // DORTALUNE_SIM_TOOLBOX_JOURNAL, when set
  UnitPacing pacing = UnitPacing::kRealTime;
  UInt32 buffer_frames = 512;
};

// Runs once, on the first use of the registry, so changes to the environment after that have no
// effect. Only the exact text "manual" changes the pacing; other values leave it in real time.
Registry::Registry() {
  const char* pacing_text = std::getenv("DORTALUNE_SIM_OUTPUT_UNIT_PACING");
  if (pacing_text != nullptr && std::string_view(pacing_text) == "manual") {
    pacing = UnitPacing::kManual;
  }
  const char* journal_path = std::getenv("DORTALUNE_SIM_TOOLBOX_JOURNAL");
  if (journal_path != nullptr && *journal_path != '\0') {
    // Append mode puts each entry at the current end of the file, also when another process writes
    // to it. If the open fails the descriptor is -1 and the journal is kept in memory only.
    journal_fd = ::open(journal_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
}

Registry& TheRegistry() {
  // Allocated and never freed, so render threads that are still running while the process exits do
  // not meet a destroyed registry.
  static Registry* registry = new Registry();
  return *registry;
}

// Adds an entry to the journal (and its file); `registry.mutex` is held.
void Journal(Registry& registry, std::string entry) {
  if (registry.journal_fd >= 0) {
    const std::string line = entry + "\n";
    if (::write(registry.journal_fd, line.data(), line.size()) < 0) {
      // The journal is a test aid; a failed write loses only the entry.
    }
  }
  registry.journal.push_back(std::move(entry));
}

// Adds "<what> #<unit> = <value>" for a setting that `unit` took.
void JournalSetting(const ComponentInstanceRecord& unit, std::string_view what,
                    const std::string& value) {
  // Takes the registry mutex itself, so the caller must not hold it. The setters call this after
  // storing the value; a refused setting therefore has the entry of the call but no entry with a
  // value.
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  Journal(registry, std::string(what) + " #" + std::to_string(unit.number) + " = " + value);
}

// The fields of `format` in declaration order, the format ID as its four
// characters.
std::string FormatText(const AudioStreamBasicDescription& format) {
  char rate[32];
  // Seventeen significant digits are enough to read back the same double, and whole rates stay
  // short: 48000 prints as "48000".
  std::snprintf(rate, sizeof rate, "%.17g", format.mSampleRate);
  std::string text = rate;
  text += ' ';
  // Takes the ID from its highest byte down. Packed float mono at 48000 Hz gives "48000 lpcm 9 4 1
  // 4 1 32 0", where 9 is the float flag 1 plus the packed flag 8.
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += static_cast<char>((format.mFormatID >> shift) & 0xFF);
  }
  for (const UInt32 field :
       {format.mFormatFlags, format.mBytesPerPacket, format.mFramesPerPacket, format.mBytesPerFrame,
        format.mChannelsPerFrame, format.mBitsPerChannel, format.mReserved}) {
    text += ' ' + std::to_string(field);
  }
  return text;
}

// True when `unit` is a live unit; the call is journaled either way for a
// live unit.
bool Known(AudioUnit unit, ToolboxCall call) {
  // The entry is written before any injected fault or check of the arguments by the caller, so the
  // journal also shows calls that then fail.
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.units.count(unit) == 0) return false;
  Journal(registry, std::string(ToolboxCallName(call)) + " #" + std::to_string(unit->number));
  return true;
}

// The unit whose cycle the calling thread is running, if any.
thread_local ComponentInstanceRecord* t_cycling = nullptr;

// Runs one cycle: asks the callback for `frames` samples and passes them to the device. The caller
// holds `cycle_mutex`, and the buffer must have room for at least `frames` samples.
void RunCycle(ComponentInstanceRecord& unit) {
  t_cycling = &unit;
  const UInt32 frames = unit.frames;
  // Cleared first, so a unit without a callback, or a callback that writes only part of the
  // buffer, gives silence and not samples of the previous cycle.
  std::fill(unit.buffer.begin(), unit.buffer.end(), 0.0f);
  AudioBufferList list{};
  list.mNumberBuffers = 1;
  list.mBuffers[0].mNumberChannels = 1;
  // Counts bytes, not samples: 512 frames give 2048.
  list.mBuffers[0].mDataByteSize = frames * static_cast<UInt32>(sizeof(Float32));
  list.mBuffers[0].mData = unit.buffer.data();
  AudioTimeStamp stamp{};
  stamp.mSampleTime = unit.sample_time;
  stamp.mHostTime = HostTimeNow();
  stamp.mRateScalar = 1.0;
  stamp.mFlags = kAudioTimeStampSampleHostTimeValid | kAudioTimeStampRateScalarValid;
  AudioUnitRenderActionFlags flags = 0;
  OSStatus status = noErr;
  if (unit.callback.inputProc != nullptr) {
    status =
        unit.callback.inputProc(unit.callback.inputProcRefCon, &flags, &stamp, 0, frames, &list);
  }
  // A callback that fails may have written half a buffer, so what it left is replaced by silence.
  // The cycle still goes to the device and time still moves on.
  if (status != noErr) std::fill(unit.buffer.begin(), unit.buffer.end(), 0.0f);
  // For a device without a plug-in output stream the callback has run at the same pace, but its
  // samples go nowhere.
  if (unit.plugin_device) {
    SharedPluginHost().RunOutputCycle(unit.device, unit.client_id, unit.sample_time,
                                      std::span<Float32>(unit.buffer.data(), frames));
    RecordingClient::RecordCycle(unit.device, unit.sample_time, frames);
  }
  // Keeps consecutive cycles adjoining: from 0 with 512 frames the next ones begin at 512 and
  // 1024.
  unit.sample_time += frames;
  t_cycling = nullptr;
}

// The render thread: one cycle per buffer period, back to back while behind;
// after a stall of more than a second it starts counting periods afresh.
void RenderLoop(ComponentInstanceRecord* unit) {
  using Clock = std::chrono::steady_clock;
  // 512 frames at 48000 Hz make a period of about 10.67 ms. Both fields are set before the thread
  // is created, so they can be read here before the lock is taken.
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(unit->frames) / unit->sample_rate));
  auto deadline = Clock::now();
  // Held through each cycle and given up only in the wait below, which is where a stop or a change
  // of callback gets its turn.
  std::unique_lock<std::mutex> lock(unit->cycle_mutex);
  while (unit->started && !unit->stopping.load()) {
    RunCycle(*unit);
    // Added to the previous deadline and not to the current time, so that small delays do not add
    // up. When the loop is late the deadline has already passed and the wait does not sleep.
    deadline += period;
    const auto now = Clock::now();
    // Without this, a process suspended for ten seconds would run over nine hundred cycles of 512
    // frames at 48000 Hz in one burst.
    if (now - deadline > std::chrono::seconds(1)) deadline = now;
    unit->wake.wait_until(lock, deadline,
                          [unit] { return !unit->started || unit->stopping.load(); });
  }
}

// Ends the unit's cycles and its I/O on the device. A call from the unit's
// own render callback only marks the unit stopped: no cycle follows, and the
// rest is done by the next stop from outside a cycle (dispose makes one).
void StopUnit(ComponentInstanceRecord& unit) {
  if (t_cycling == &unit) {
    unit.started = false;
    return;
  }
  std::thread thread;
  bool io_running = false;
  // Set before asking for the mutex. A loop that is behind hardly waits and could take the mutex
  // again and again; this flag makes it leave after the cycle in hand.
  unit.stopping.store(true);
  unit.wake.notify_all();
  {
    std::lock_guard<std::mutex> lock(unit.cycle_mutex);
    // Reset under the mutex, where `started` takes over as the reason to leave. Left set, it would
    // end the render loop of the next start before its first cycle.
    unit.stopping.store(false);
    unit.started = false;
    unit.threaded = false;
    // Moved out so that the join happens without the mutex. The render thread must get the mutex
    // back to return from its wait, and a join under it would never end.
    thread = std::move(unit.thread);
    // Taking the flag and clearing it in one step lets a second stop find nothing to end on the
    // device.
    io_running = std::exchange(unit.io_running, false);
  }
  unit.wake.notify_all();
  // Comes before StopIO, so that the render thread cannot send the device a cycle after its I/O
  // has stopped.
  if (thread.joinable()) thread.join();
  if (io_running) {
    PluginHost& host = SharedPluginHost();
    host.StopIO(unit.device, unit.client_id);
    host.RemoveClient(unit.device, unit.client_id);
  }
}

// Falls back to 48000 when the rate cannot be read or is not positive; the render loop divides by
// this value.
Float64 NominalRate(PluginHost& host, AudioDeviceID device) {
  auto rate = host.Property<Float64>(device, GlobalAddress(kAudioDevicePropertyNominalSampleRate));
  return rate && *rate > 0 ? *rate : 48000.0;
}

OSStatus SetEnableIO(ComponentInstanceRecord& unit, AudioUnitScope scope, AudioUnitElement element,
                     const void* data, UInt32 size) {
  if (size != sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
  // Output is element 0 and input is element 1, as on a HAL output unit. AudioUnitSetProperty has
  // already refused other scopes, so the two-way choices below are enough.
  if ((scope == kAudioUnitScope_Output && element != 0) ||
      (scope == kAudioUnitScope_Input && element != 1)) {
    return kAudioUnitErr_InvalidElement;
  }
  UInt32 value = 0;
  // Copied because the caller's pointer need not be aligned for the type.
  std::memcpy(&value, data, sizeof value);
  if (value > 1) return kAudioUnitErr_InvalidPropertyValue;
  (scope == kAudioUnitScope_Output ? unit.output_enabled : unit.input_enabled) = value;
  JournalSetting(unit, scope == kAudioUnitScope_Output ? "output" : "input", std::to_string(value));
  return noErr;
}

OSStatus SetFormat(ComponentInstanceRecord& unit, AudioUnitElement element, const void* data,
                   UInt32 size) {
  if (element != 0) return kAudioUnitErr_InvalidElement;
  if (size != sizeof(AudioStreamBasicDescription)) return kAudioUnitErr_InvalidPropertyValue;
  AudioStreamBasicDescription format{};
  std::memcpy(&format, data, sizeof format);
  // The simulated unit converts nothing: it takes what the devices of the
  // simulation carry, packed native 32-bit float mono.
  const bool supported =
      format.mFormatID == kAudioFormatLinearPCM &&
      (format.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian |
                              kAudioFormatFlagIsNonInterleaved)) == kAudioFormatFlagIsFloat &&
      format.mChannelsPerFrame == 1 && format.mBitsPerChannel == 32 && format.mBytesPerFrame == 4 &&
      format.mFramesPerPacket == 1 && format.mBytesPerPacket == 4 && format.mSampleRate > 0;
  // Of the flags, float must be set and big-endian and non-interleaved clear; others are ignored.
  // Flags 9 (float and packed) pass, 3 (float and big-endian) do not.
  if (!supported) return kAudioUnitErr_FormatNotSupported;
  unit.format = format;
  JournalSetting(unit, "format", FormatText(format));
  return noErr;
}

}  // namespace

// Read when a unit starts, so a unit that is already running keeps the pacing it started with.
void SetOutputUnitPacing(UnitPacing pacing) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.pacing = pacing;
}

void SetBufferFrames(UInt32 frames) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // At least one frame, since a buffer of none would make the render period zero and the loop
  // would run without pause.
  registry.buffer_frames = std::max<UInt32>(frames, 1);
}

// Runs one cycle of `frames` frames on each started unit that has no render thread, on the calling
// thread, and returns how many ran. Units with a thread are left to it.
size_t StepStartedOutputUnits(UInt32 frames) {
  std::vector<AudioUnit> units;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Copied so that the registry mutex is free during the cycles. A callback may call the
    // toolbox, which takes that mutex, and AudioOutputUnitStart takes it while holding
    // `cycle_mutex`.
    units.assign(registry.units.begin(), registry.units.end());
  }
  size_t stepped = 0;
  for (AudioUnit unit : units) {
    std::lock_guard<std::mutex> lock(unit->cycle_mutex);
    if (!unit->started || unit->threaded) continue;
    // Only grows. A step of 1024 on a unit of 512 leaves room for 1024, and later, smaller cycles
    // use the front part.
    if (unit->buffer.size() < frames) unit->buffer.resize(frames);
    const UInt32 saved = unit->frames;
    unit->frames = frames;
    RunCycle(*unit);
    unit->frames = saved;
    ++stepped;
  }
  return stepped;
}

size_t LiveOutputUnits() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.units.size();
}

std::vector<std::string> ToolboxJournal() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.journal;
}

void ClearToolboxJournal() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.journal.clear();
}

}  // namespace sim

using sim::InjectedFault;
using sim::Known;
using sim::ToolboxCall;

// Searches a list of one: a null `inComponent` starts the search, and going on from the component
// that was found ends it with null.
AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                      const AudioComponentDescription* inDesc) {
  if (inDesc == nullptr || inComponent != nullptr) return nullptr;
  if (InjectedFault(ToolboxCall::kFind)) return nullptr;
  const AudioComponentDescription& have = sim::kHALOutput.description;
  // Zero in the wanted description matches anything.
  const auto matches = [](OSType wanted, OSType held) { return wanted == 0 || wanted == held; };
  // The XOR leaves the flag bits that differ and the mask keeps those the caller cares about. With
  // a mask of 0 the flags do not matter.
  if (!matches(inDesc->componentType, have.componentType) ||
      !matches(inDesc->componentSubType, have.componentSubType) ||
      !matches(inDesc->componentManufacturer, have.componentManufacturer) ||
      ((inDesc->componentFlags ^ have.componentFlags) & inDesc->componentFlagsMask) != 0) {
    return nullptr;
  }
  return &sim::kHALOutput;
}

OSStatus AudioComponentInstanceNew(AudioComponent inComponent,
                                   AudioComponentInstance* outInstance) {
  if (inComponent != &sim::kHALOutput || outInstance == nullptr) return sim::kParamError;
  if (auto fault = InjectedFault(ToolboxCall::kNew)) return *fault;
  auto* unit = new ComponentInstanceRecord();
  sim::Registry& registry = sim::TheRegistry();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Number, buffer size and membership are set under one lock, so the unit is complete when
    // another thread can first find it in the set.
    unit->frames = registry.buffer_frames;
    unit->number = ++registry.created;
    registry.units.insert(unit);
    sim::Journal(registry, "new #" + std::to_string(unit->number));
  }
  *outInstance = unit;
  return noErr;
}

// Works in two steps: the property is first mapped to a ToolboxCall, which names it for the
// journal and for fault injection, and then applied under the unit's lock. An unknown property or
// a wrong EnableIO scope returns before anything is journaled.
OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
  ToolboxCall call;
  switch (inID) {
    case kAudioOutputUnitProperty_EnableIO:
      if (inScope != kAudioUnitScope_Output && inScope != kAudioUnitScope_Input) {
        return kAudioUnitErr_InvalidScope;
      }
      call = inScope == kAudioUnitScope_Output ? ToolboxCall::kEnableIOOutput
                                               : ToolboxCall::kEnableIOInput;
      break;
    case kAudioOutputUnitProperty_CurrentDevice:
      call = ToolboxCall::kCurrentDevice;
      break;
    case kAudioUnitProperty_StreamFormat:
      call = ToolboxCall::kStreamFormat;
      break;
    case kAudioUnitProperty_SetRenderCallback:
      call = ToolboxCall::kRenderCallback;
      break;
    default:
      return kAudioUnitErr_InvalidProperty;
  }
  if (!Known(inUnit, call)) return sim::kParamError;
  if (auto fault = InjectedFault(call)) return *fault;
  // Checked after the injected fault, so a test gets the status it asked for whatever data it
  // passes.
  if (inData == nullptr) return sim::kParamError;
  ComponentInstanceRecord& unit = *inUnit;
  std::lock_guard<std::mutex> lock(unit.state_mutex);
  switch (call) {
    case ToolboxCall::kEnableIOOutput:
    case ToolboxCall::kEnableIOInput:
      // Enabled I/O, device and format are fixed while the unit is initialised; uninitialising it
      // opens them again. The render callback has no such limit.
      if (unit.initialized) return kAudioUnitErr_Initialized;
      return sim::SetEnableIO(unit, inScope, inElement, inData, inDataSize);
    case ToolboxCall::kCurrentDevice: {
      if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
      if (inDataSize != sizeof(AudioDeviceID)) return kAudioUnitErr_InvalidPropertyValue;
      AudioDeviceID device = kAudioObjectUnknown;
      std::memcpy(&device, inData, sizeof device);
      // The system object is not a device. Whether another ID names a device that exists is not
      // checked here; AudioOutputUnitStart finds out whether a plug-in has it.
      if (device == kAudioObjectUnknown || device == kAudioObjectSystemObject) {
        return kAudioUnitErr_InvalidPropertyValue;
      }
      if (unit.initialized) return kAudioUnitErr_Initialized;
      unit.device = device;
      sim::JournalSetting(unit, "device", std::to_string(device));
      return noErr;
    }
    case ToolboxCall::kStreamFormat:
      if (inScope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
      if (unit.initialized) return kAudioUnitErr_Initialized;
      return sim::SetFormat(unit, inElement, inData, inDataSize);
    case ToolboxCall::kRenderCallback: {
      if (inScope != kAudioUnitScope_Input && inScope != kAudioUnitScope_Global) {
        return kAudioUnitErr_InvalidScope;
      }
      if (inElement != 0) return kAudioUnitErr_InvalidElement;
      if (inDataSize != sizeof(AURenderCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
      AURenderCallbackStruct callback{};
      std::memcpy(&callback, inData, sizeof callback);
      // Waits for a running cycle to end, so function and context change together, and the old
      // callback is no longer running when this returns.
      std::lock_guard<std::mutex> cycle(unit.cycle_mutex);
      unit.callback = callback;
      return noErr;
    }
    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

OSStatus AudioUnitInitialize(AudioUnit inUnit) {
  if (!Known(inUnit, ToolboxCall::kInitialize)) return sim::kParamError;
  if (auto fault = InjectedFault(ToolboxCall::kInitialize)) return *fault;
  std::lock_guard<std::mutex> lock(inUnit->state_mutex);
  // A device must be set and output enabled. No device is contacted before the start.
  if (inUnit->device == kAudioObjectUnknown || inUnit->output_enabled == 0) {
    return kAudioUnitErr_NoConnection;
  }
  inUnit->initialized = true;
  return noErr;
}

// Opens the device's I/O, picks the first sample time and, in real-time pacing, starts the render
// thread. Starting a running unit succeeds and changes nothing.
OSStatus AudioOutputUnitStart(AudioUnit ci) {
  if (!Known(ci, ToolboxCall::kStart)) return sim::kParamError;
  if (auto fault = InjectedFault(ToolboxCall::kStart)) return *fault;
  ComponentInstanceRecord& unit = *ci;
  std::lock_guard<std::mutex> state(unit.state_mutex);
  if (!unit.initialized) return kAudioUnitErr_Uninitialized;
  std::lock_guard<std::mutex> cycle(unit.cycle_mutex);
  if (unit.started) return noErr;
  // After a stop from the unit's own callback the old thread and device I/O still wait to be
  // cleared up by a stop from outside. Assigning over a joinable std::thread would end the
  // process.
  if (unit.thread.joinable() || unit.io_running) return kAudioUnitErr_CannotDoInCurrentContext;
  sim::StartEnvironmentRecording();
  sim::PluginHost& host = sim::SharedPluginHost();
  // A device that only has input streams counts as no plug-in device here, since the unit has
  // nowhere to write.
  unit.plugin_device = host.HasObject(unit.device) && host.OutputStream(unit.device).has_value();
  unit.sample_rate = unit.plugin_device ? sim::NominalRate(host, unit.device) : 48000.0;
  unit.sample_time = 0.0;
  if (unit.plugin_device) {
    unit.client_id = host.NewObjectID();
    OSStatus status = host.AddClient(unit.device, unit.client_id);
    if (status == noErr) status = host.StartIO(unit.device, unit.client_id);
    if (status != noErr) {
      // `io_running` is still false here, so a later stop sends nothing to the device for this
      // attempt.
      host.RemoveClient(unit.device, unit.client_id);
      return status;
    }
    unit.io_running = true;
    if (auto now = host.CurrentSampleTime(unit.device, unit.client_id)) {
      // Joins the device's timeline at a whole frame: 1234.7 becomes 1234, and a time before zero
      // becomes 0.
      unit.sample_time = std::max(0.0, std::floor(*now));
    }
  }
  unit.buffer.assign(unit.frames, 0.0f);
  unit.started = true;
  sim::UnitPacing pacing;
  {
    sim::Registry& registry = sim::TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    pacing = registry.pacing;
  }
  if (pacing == sim::UnitPacing::kRealTime) {
    unit.threaded = true;
    // The new thread waits for `cycle_mutex`, which is held here, so its first cycle runs after
    // this function has finished with the unit.
    unit.thread = std::thread(sim::RenderLoop, &unit);
  }
  return noErr;
}

OSStatus AudioOutputUnitStop(AudioUnit ci) {
  if (!Known(ci, ToolboxCall::kStop)) return sim::kParamError;
  if (auto fault = InjectedFault(ToolboxCall::kStop)) return *fault;
  // Stopping a unit that is not running is no error; StopUnit then finds no thread and no I/O to
  // end.
  sim::StopUnit(*ci);
  return noErr;
}

OSStatus AudioUnitUninitialize(AudioUnit inUnit) {
  if (!Known(inUnit, ToolboxCall::kUninitialize)) return sim::kParamError;
  if (auto fault = InjectedFault(ToolboxCall::kUninitialize)) return *fault;
  // Done before taking `state_mutex`. A callback may be waiting for that mutex in
  // AudioUnitSetProperty, and joining its thread while holding it would never end.
  sim::StopUnit(*inUnit);
  std::lock_guard<std::mutex> lock(inUnit->state_mutex);
  inUnit->initialized = false;
  return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance) {
  if (!Known(inInstance, ToolboxCall::kDispose)) return sim::kParamError;
  if (auto fault = InjectedFault(ToolboxCall::kDispose)) return *fault;
  // Joins the render thread before the record goes: destroying a std::thread that is still
  // joinable ends the process.
  sim::StopUnit(*inInstance);
  {
    sim::Registry& registry = sim::TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.units.erase(inInstance);
  }
  delete inInstance;
  return noErr;
}
