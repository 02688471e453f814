// Test hooks of the simulated HAL output unit (the AudioToolbox calls of
// <AudioToolbox/AudioToolbox.h>). Only tests and benchmarks include this.
//
// The unit plays into its current device: when that device belongs to a
// loaded plug-in, every I/O cycle asks the render callback for one buffer of
// audio and hands it to the device's output stream through the plug-in host
// (process-mix, then write-mix), so it reaches the driver. Recording clients
// of the device (sim/recording_client.h) then read the same cycle from its
// input stream. A device that no plug-in owns takes the audio and drops it.
//
// Pacing: by default a started unit runs its cycles on a render thread of
// its own, one cycle of its buffer frames (SetBufferFrames) per buffer
// period of the device's nominal sample rate (48000 Hz when the device does
// not say), catching up with cycles back to back when it falls behind. With
// manual pacing a started unit runs no thread, and the test runs each cycle
// with StepStartedOutputUnits.
//
// Faults: any toolbox call can be made to fail with a chosen status, in
// process with SetToolboxFaults or, for a spawned program, through the
// environment variable DORTALUNE_SIM_TOOLBOX_FAULTS, read at the first
// toolbox call: a comma-separated list of `call=status` (status in decimal,
// e.g. "initialize=-10867,start=1"). Call names are those of ToolboxCallName.
// "find" fails whatever its status (no component is found), and "new" with
// status 0 succeeds without handing out a unit. A failed call changes
// nothing.
//
// Other settings for spawned programs, read at the first toolbox call:
//   DORTALUNE_SIM_OUTPUT_UNIT_PACING   "manual": started units run no cycles
//                                      (nothing steps them in a spawned program)
//   DORTALUNE_SIM_TOOLBOX_JOURNAL      a file to which each journal entry is
//                                      appended as a line
#ifndef KD_PLATFORM_SIM_OUTPUT_UNIT_H_
#define KD_PLATFORM_SIM_OUTPUT_UNIT_H_

#include <AudioToolbox/AudioToolbox.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The toolbox calls that can be made to fail. The five property rows are
// told apart by property and scope: EnableIO on the output scope, EnableIO on
// the input scope, the current device, the stream format, the render
// callback.
enum class ToolboxCall {
  kFind,
  kNew,
  kEnableIOOutput,
  kEnableIOInput,
  kCurrentDevice,
  kStreamFormat,
  kRenderCallback,
  kInitialize,
  kStart,
  kStop,
  kUninitialize,
  kDispose,
};

// "find", "new", "enable-io-output", "enable-io-input", "current-device",
// "stream-format", "render-callback", "initialize", "start", "stop",
// "uninitialize", "dispose".
std::string_view ToolboxCallName(ToolboxCall call);

struct ToolboxFault {
  ToolboxCall call;
  OSStatus status;
};

// Parses the fault list format of DORTALUNE_SIM_TOOLBOX_FAULTS; nothing when
// an entry is malformed or names no call.
std::optional<std::vector<ToolboxFault>> ParseToolboxFaults(std::string_view text);

// Replaces the faults in force (also those taken from the environment).
void SetToolboxFaults(std::vector<ToolboxFault> faults);
void ClearToolboxFaults();

enum class UnitPacing { kRealTime, kManual };

// Pacing of units started from now on.
void SetOutputUnitPacing(UnitPacing pacing);
// Frames per I/O cycle of units created from now on (at least 1; 512 unless
// changed).
void SetBufferFrames(UInt32 frames);

// Runs one I/O cycle of `frames` frames on every started unit, on the
// calling thread; returns how many units ran one. Meant for manual pacing.
size_t StepStartedOutputUnits(UInt32 frames);

// Units created and not yet disposed.
size_t LiveOutputUnits();

// Every toolbox call that reached a unit, in order, as "<call> #<unit>",
// with the unit's number counted from 1 in the order of creation (e.g.
// "new #1", "stop #1"); failed calls as well. Calls on no valid unit are not
// listed. Each setting that a unit takes adds "<setting> #<unit> = <value>"
// after its call: "output" and "input" with the EnableIO value, "device" with
// the current device's ID, and "format" with the stream format's fields in
// declaration order (rate, format ID as four characters, flags, bytes per
// packet, frames per packet, bytes per frame, channels, bits per channel,
// reserved), e.g. "format #1 = 48000 lpcm 9 4 1 4 1 32 0".
std::vector<std::string> ToolboxJournal();
void ClearToolboxJournal();

}  // namespace sim

#endif  // KD_PLATFORM_SIM_OUTPUT_UNIT_H_
