#include "engine_mode_reader.h"

#include <string_view>

#include "json/choice_reader.h"

namespace kelvarine {

Result<EngineMode, json::Error> read_engine_mode(const json::BufferedValue& value) {
  static const std::string_view kNames[] = {engine_mode_name(EngineMode::kWeb),
                                            engine_mode_name(EngineMode::kShadow),
                                            engine_mode_name(EngineMode::kNative)};
  auto index = json::read_choice(value, kNames);
  if (!index) return fail(std::move(index).error());
  switch (*index) {
    case 0:
      return EngineMode::kWeb;
    case 1:
      return EngineMode::kShadow;
    default:
      return EngineMode::kNative;
  }
}

}  // namespace kelvarine
