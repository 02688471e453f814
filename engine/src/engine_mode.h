// The mode in which the engine is asked to run. Only shadow is ever entered;
// web and native are named so that a peer can ask for them and be refused.
#ifndef KELVARINE_ENGINE_MODE_H_
#define KELVARINE_ENGINE_MODE_H_

#include <string_view>

namespace kelvarine {

// Order is fixed: web, shadow, native.
enum class EngineMode { kWeb, kShadow, kNative };

// The mode's wire name: "web", "shadow" or "native".
std::string_view engine_mode_name(EngineMode mode);

}  // namespace kelvarine

#endif  // KELVARINE_ENGINE_MODE_H_
