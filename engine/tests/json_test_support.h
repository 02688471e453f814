// Reading a whole JSON text straight into a value tree, for the tests,
// benchmarks and fuzzers that start from text; the engine itself builds its
// trees from the tape of the frame it decodes.
#ifndef KELVARINE_TESTS_JSON_TEST_SUPPORT_H_
#define KELVARINE_TESTS_JSON_TEST_SUPPORT_H_

#include <string_view>

#include "json/error.h"
#include "json/json_value.h"
#include "result.h"

namespace kelvarine::json {

// Reads `text` like `read_text` and builds its owned value tree.
Result<JsonValue, Error> read_json_value(std::string_view text);

}  // namespace kelvarine::json

#endif  // KELVARINE_TESTS_JSON_TEST_SUPPORT_H_
