// Buffered values keep the text's order and repeats; value trees keep one
// member per key (the later one) in ascending byte order of keys.
#include "json/json_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "json/buffered_value.h"
#include "json/text_reader.h"

namespace kelvarine::json {
namespace {

std::vector<std::string> keys_of(const JsonObject& object) {
  std::vector<std::string> keys;
  for (const auto& m : object) keys.emplace_back(m.key);
  return keys;
}

TEST(BufferedValue, ObjectKeepsTextOrderAndRepeatedKeys) {
  BufferedTape tape;
  auto value = read_text(R"({"b":1,"a":[true,null,{"x":"y"}],"b":2})", tape);
  ASSERT_TRUE(value.ok());
  std::vector<std::string> keys;
  for (BufferedMember m : value->members()) keys.emplace_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(value->size(), 3u);
  auto it = value->members().begin();
  ++it;
  BufferedValue array = (*it).value;
  ASSERT_TRUE(array.is_array());
  std::vector<ValueKind> kinds;
  for (BufferedValue e : array.elements()) kinds.push_back(e.kind());
  EXPECT_EQ(kinds,
            (std::vector<ValueKind>{ValueKind::kBoolean, ValueKind::kNull, ValueKind::kObject}));
}

TEST(JsonValue, LaterRepeatedKeyWinsAndKeysComeInByteOrder) {
  auto value = read_json_value(R"({"b":1,"a":2,"B":3,"\u00e9":4,"b":5,"":6,"ab":7})");
  ASSERT_TRUE(value.ok());
  const JsonObject& object = value->as_object();
  EXPECT_EQ(keys_of(object), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xc3\xa9"}));
  ASSERT_NE(object.find("b"), nullptr);
  EXPECT_EQ(object.find("b")->as_unsigned(), 5u);
  EXPECT_EQ(object.find("c"), nullptr);
}

TEST(JsonValue, LargeObjectsKeepTheLaterOfRepeatedKeys) {
  // Keys k39 ... k0, then k0 ... k39 again with other values.
  std::string text = "{";
  for (int i = 39; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  for (int i = 0; i < 40; ++i) {
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(100 + i) + (i < 39 ? "," : "}");
  }
  auto value = read_json_value(text);
  ASSERT_TRUE(value.ok());
  const JsonObject& object = value->as_object();
  ASSERT_EQ(object.size(), 40u);
  std::string previous;
  for (const auto& m : object) {
    EXPECT_LT(previous, m.key);
    previous = m.key;
    EXPECT_EQ(m.value.as_unsigned(), 100u + std::stoul(std::string(m.key.substr(1))));
  }
}

TEST(JsonValue, NestedObjectsAreNormalisedToo) {
  auto value = read_json_value(R"([{"z":{"k":1,"k":[2]},"y":null}])");
  ASSERT_TRUE(value.ok());
  const JsonObject& inner = value->as_array()[0].as_object();
  EXPECT_EQ(keys_of(inner), (std::vector<std::string>{"y", "z"}));
  const JsonValue* k = inner.find("z")->as_object().find("k");
  ASSERT_NE(k, nullptr);
  ASSERT_TRUE(k->is_array());
  EXPECT_EQ(k->as_array()[0].as_unsigned(), 2u);
}

struct KindCase {
  const char* json;
  NumberKind kind;
};

TEST(JsonValue, NumberKindsCarryOver) {
  const KindCase cases[] = {
      {"5", NumberKind::kUnsigned},
      {"18446744073709551615", NumberKind::kUnsigned},
      {"-5", NumberKind::kSigned},
      {"-9223372036854775808", NumberKind::kSigned},
      {"5.0", NumberKind::kFloat},
      {"5e0", NumberKind::kFloat},
      {"-0", NumberKind::kFloat},
      {"18446744073709551616", NumberKind::kFloat},
      {"-9223372036854775809", NumberKind::kFloat},
  };
  for (const auto& c : cases) {
    auto value = read_json_value(c.json);
    ASSERT_TRUE(value.ok()) << c.json;
    ASSERT_TRUE(value->is_number()) << c.json;
    EXPECT_EQ(value->number_kind(), c.kind) << c.json;
  }
  auto neg_zero = read_json_value("-0");
  EXPECT_TRUE(std::signbit(neg_zero->as_float()));
}

TEST(JsonValue, InsertOrAssignKeepsOrder) {
  JsonObject object;
  object.insert_or_assign("m", JsonValue(true));
  object.insert_or_assign("c", JsonValue::from_signed(-1));
  object.insert_or_assign("m", JsonValue("x"));
  EXPECT_EQ(keys_of(object), (std::vector<std::string>{"c", "m"}));
  EXPECT_EQ(object.find("m")->as_text(), "x");
}

}  // namespace
}  // namespace kelvarine::json
