// The fault list of the simulated toolbox: which calls fail, and with which
// status.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "sim/output_unit.h"
#include "toolbox_state.h"

namespace sim {
namespace {

// The parser looks names up through this list, so a call left out of it is rejected as malformed
// even if ToolboxCallName knows it.
constexpr ToolboxCall kAllCalls[] = {
    ToolboxCall::kFind,           ToolboxCall::kNew,           ToolboxCall::kEnableIOOutput,
    ToolboxCall::kEnableIOInput,  ToolboxCall::kCurrentDevice, ToolboxCall::kStreamFormat,
    ToolboxCall::kRenderCallback, ToolboxCall::kInitialize,    ToolboxCall::kStart,
    ToolboxCall::kStop,           ToolboxCall::kUninitialize,  ToolboxCall::kDispose,
};

struct FaultTable {
  std::mutex mutex;
  // True once the list has been settled, by the environment or by SetToolboxFaults; the
  // environment is not read after that.
  bool loaded = false;
  std::vector<ToolboxFault> faults;
};

FaultTable& Table() {
  static FaultTable* table = new FaultTable();
  return *table;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Takes the environment's faults on first use; a malformed list ends the
// process, as every malformed setting of the simulation does.
void LoadFromEnvironment(FaultTable& table) {
  // The caller holds table.mutex, which makes the check and the load one step.
  if (table.loaded) return;
  table.loaded = true;
  const char* text = std::getenv("DORTALUNE_SIM_TOOLBOX_FAULTS");
  if (text == nullptr) return;
  auto faults = ParseToolboxFaults(text);
  if (!faults) {
    std::fprintf(stderr, "simulation: malformed DORTALUNE_SIM_TOOLBOX_FAULTS: %s\n", text);
    std::exit(125);
  }
  table.faults = std::move(*faults);
}

}  // namespace

// These names are also the spelling the fault list accepts, so changing one changes what users
// must write.
std::string_view ToolboxCallName(ToolboxCall call) {
  switch (call) {
    case ToolboxCall::kFind:
      return "find";
    case ToolboxCall::kNew:
      return "new";
    case ToolboxCall::kEnableIOOutput:
      return "enable-io-output";
    case ToolboxCall::kEnableIOInput:
      return "enable-io-input";
    case ToolboxCall::kCurrentDevice:
      return "current-device";
    case ToolboxCall::kStreamFormat:
      return "stream-format";
    case ToolboxCall::kRenderCallback:
      return "render-callback";
    case ToolboxCall::kInitialize:
      return "initialize";
    case ToolboxCall::kStart:
      return "start";
    case ToolboxCall::kStop:
      return "stop";
    case ToolboxCall::kUninitialize:
      return "uninitialize";
    case ToolboxCall::kDispose:
      return "dispose";
  }
  return "?";
}

// Parses comma-separated name=status entries, with spaces allowed around each part. "start=-50,
// stop=7" gives kStart with -50, then kStop with 7. Blank text gives an empty list, and one bad
// entry rejects the whole text.
std::optional<std::vector<ToolboxFault>> ParseToolboxFaults(std::string_view text) {
  std::vector<ToolboxFault> faults;
  while (!Trim(text).empty()) {
    const size_t comma = text.find(',');
    const std::string_view entry = Trim(text.substr(0, comma));
    // A trailing comma leaves nothing to parse and is accepted, while a leading or doubled one
    // yields an empty entry, which fails for lack of an equals sign.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = Trim(entry.substr(0, equals));
    const std::string_view number = Trim(entry.substr(equals + 1));
    std::optional<ToolboxCall> call;
    for (ToolboxCall candidate : kAllCalls) {
      if (ToolboxCallName(candidate) == name) call = candidate;
    }
    OSStatus status = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), status);
    // The number must be consumed to its end: "12x" stops at the x and is refused, as are an empty
    // number and one too large for OSStatus.
    if (!call || number.empty() || error != std::errc() || end != number.data() + number.size()) {
      return std::nullopt;
    }
    faults.push_back({*call, status});
  }
  return faults;
}

void SetToolboxFaults(std::vector<ToolboxFault> faults) {
  FaultTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Keeps a later InjectedFault from replacing this list with the environment's.
  table.loaded = true;
  table.faults = std::move(faults);
}

void ClearToolboxFaults() {
  // Also drops faults that came from the environment, and they are not loaded again.
  SetToolboxFaults({});
}

std::optional<OSStatus> InjectedFault(ToolboxCall call) {
  FaultTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  LoadFromEnvironment(table);
  for (const ToolboxFault& fault : table.faults) {
    // The first match wins, so "stop=1,stop=2" yields 1. The entry stays in the list, so the call
    // keeps failing until the list is replaced.
    if (fault.call == call) return fault.status;
  }
  return std::nullopt;
}

}  // namespace sim
