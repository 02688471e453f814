/*
 * Finds a mode by matching the buffered value against the wire names and using the index of the
 * match in a parallel table.
 */
#include "engine_mode_reader.h"

#include <string_view>

#include "json/choice_reader.h"

namespace kelvarine {

Result<EngineMode, json::Error> read_engine_mode(const json::BufferedValue& value) {
  static constexpr EngineMode kModes[] = {EngineMode::kWeb, EngineMode::kShadow,
                                          EngineMode::kNative};
  // Must keep the order of kModes: "native" matches at 2, which picks kModes[2].
  static const std::string_view kNames[] = {engine_mode_name(kModes[0]),
                                            engine_mode_name(kModes[1]),
                                            engine_mode_name(kModes[2])};
  auto index = json::read_choice(value, kNames);
  if (!index) return fail(std::move(index).error());
  return kModes[*index];
}

}  // namespace kelvarine
