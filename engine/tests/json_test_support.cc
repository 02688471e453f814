/*
 * Reads the text onto a tape local to the call and returns an owned tree, which outlives it.
 */
#include "json_test_support.h"

#include <utility>

#include "json/buffered_value.h"
#include "json/text_reader.h"

namespace kelvarine::json {

Result<JsonValue, Error> read_json_value(std::string_view text) {
  BufferedTape tape;
  auto value = read_text(text, tape);
  if (!value) return fail(std::move(value).error());
  return to_json_value(*value);
}

}  // namespace kelvarine::json
