// The engine's one state value, owned by the program for its whole run and
// handed to command handling by reference. Only one thread touches it.
#ifndef KELVARINE_ENGINE_STATE_H_
#define KELVARINE_ENGINE_STATE_H_

#include <cstdint>
#include <optional>

#include "engine_mode.h"

namespace kelvarine {

struct EngineState {
  // Set by a "hello" whose token matches; never cleared.
  bool authenticated = false;
  // Shadow after an accepted "start"; none at start and after "stop".
  std::optional<EngineMode> mode;
  // Set by an accepted "start"; cleared by "stop" and "shutdown".
  bool running = false;
  // Generation of the last accepted graph; only graph application moves it,
  // and only upwards.
  std::uint64_t lastGeneration = 0;
};

}  // namespace kelvarine

#endif  // KELVARINE_ENGINE_STATE_H_
