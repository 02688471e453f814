// The engine's outbound messages: one `Response` answers each command, with
// the command's requestId and generation echoed unchanged and a
// `ResponseBody` saying what happened.
//
// The five faults are fixed rows (code, message, recoverable); only
// "invalid-graph" carries a message of its own, the reader's or the
// validator's error text. No fault changes the engine's state or ends it.
#ifndef KELVARINE_RESPONSE_H_
#define KELVARINE_RESPONSE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine_limits.h"
#include "engine_mode.h"

namespace kelvarine {

// What this build can do; the same in every "ready".
struct Capabilities {
  bool shadow = true;
  bool nativeCapture = false;
  bool nativeOutput = false;
  std::uint8_t maxInputs = MAX_INPUTS;
  std::uint8_t maxPublishedEndpoints = MAX_PUBLISHED_ENDPOINTS;
};

enum class FaultCode {
  kAuthenticationFailed,
  kHelloRequired,
  kModeUnavailable,
  kInvalidGraph,
  kStaleGeneration,
};

// The wire code of a fault, e.g. "hello-required".
std::string_view fault_code_text(FaultCode code);

// A refused command. Build one with the named constructors, which hold the
// fixed texts of each row.
struct Fault {
  FaultCode code;
  std::string message;
  bool recoverable;

  static Fault authentication_failed();
  static Fault hello_required();
  static Fault mode_unavailable();
  // `message` is the display text of the graph reader's or validator's error.
  static Fault invalid_graph(std::string message);
  static Fault stale_generation();

  bool operator==(const Fault&) const = default;
};

namespace body {

struct Ready {
  Capabilities capabilities;
};
struct GraphApplied {};
struct Snapshot {
  bool running = false;
  std::optional<EngineMode> mode;  // written as null when none
  std::uint64_t graphGeneration = 0;
};
struct Stopped {};

}  // namespace body

// Adjacently tagged on the wire: "type" names the variant, "payload" holds
// its object and is left out for GraphApplied and Stopped. Variant order:
// ready, graphApplied, snapshot, stopped, fault.
using ResponseBody =
    std::variant<body::Ready, body::GraphApplied, body::Snapshot, body::Stopped, Fault>;

struct Response {
  std::string requestId;
  std::uint64_t generation = 0;
  ResponseBody body;
};

}  // namespace kelvarine

#endif  // KELVARINE_RESPONSE_H_
