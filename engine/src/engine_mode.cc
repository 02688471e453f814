/*
 * Maps each mode to its wire name; a value outside the enumerators gives "shadow".
 */
#include "engine_mode.h"

namespace kelvarine {

std::string_view engine_mode_name(EngineMode mode) {
  switch (mode) {
    case EngineMode::kWeb:
      return "web";
    case EngineMode::kShadow:
      return "shadow";
    case EngineMode::kNative:
      return "native";
  }
  return "shadow";
}

}  // namespace kelvarine
