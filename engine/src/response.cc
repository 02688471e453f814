/*
 * Turns each fault code into its wire string and builds the fault rows, with no state shared
 * between calls; the named constructors store only the enumerator, so the string is looked up
 * separately through `fault_code_text`.
 */
#include "response.h"

#include <utility>

namespace kelvarine {

// The views point at string literals, so they stay valid for the whole run and need no owner.
std::string_view fault_code_text(FaultCode code) {
  switch (code) {
    case FaultCode::kAuthenticationFailed:
      return "authentication-failed";
    case FaultCode::kHelloRequired:
      return "hello-required";
    case FaultCode::kModeUnavailable:
      return "mode-unavailable";
    case FaultCode::kInvalidGraph:
      return "invalid-graph";
    case FaultCode::kStaleGeneration:
      return "stale-generation";
  }
  // Reached only by a value outside the enumerators; with no `default` above, compilers can warn
  // when a new code lacks its case.
  return "invalid-graph";
}

Fault Fault::authentication_failed() {
  // The one row with `recoverable` false.
  return {FaultCode::kAuthenticationFailed, "The private engine token was rejected.", false};
}

Fault Fault::hello_required() {
  return {FaultCode::kHelloRequired, "Authenticate before sending engine commands.", true};
}

Fault Fault::mode_unavailable() {
  return {FaultCode::kModeUnavailable,
          "This build has not passed native capture and output hardware gates.", true};
}

Fault Fault::invalid_graph(std::string message) {
  // `message` is taken by value and moved on, so a caller passing a temporary pays for no copy of
  // the text.
  return {FaultCode::kInvalidGraph, std::move(message), true};
}

Fault Fault::stale_generation() {
  return {FaultCode::kStaleGeneration, "The graph generation must increase monotonically.", true};
}

}  // namespace kelvarine
