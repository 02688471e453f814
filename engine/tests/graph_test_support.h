// Helpers shared by the graph document's tests: JSON text into a value tree,
// and the choice list of node kinds as reading errors word it.
#ifndef KELVARINE_TESTS_GRAPH_TEST_SUPPORT_H_
#define KELVARINE_TESTS_GRAPH_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "json_test_support.h"

namespace kelvarine::graph::test_support {

// The value tree of `text`, which must be well-formed JSON.
inline json::JsonValue parse(const std::string& text) {
  Result<json::JsonValue, json::Error> value = json::read_json_value(text);
  EXPECT_TRUE(value) << "test text does not parse: " << text;
  return value ? std::move(value).value() : json::JsonValue();
}

inline const std::string kNodeKindChoices =
    "expected one of `physicalInput`, `applicationInput`, `systemAudioInput`, `fileInput`, "
    "`mixBus`, `monitorBus`, `effect`, `recorder`, `virtualEndpoint`, `physicalOutput`";

}  // namespace kelvarine::graph::test_support

#endif  // KELVARINE_TESTS_GRAPH_TEST_SUPPORT_H_
