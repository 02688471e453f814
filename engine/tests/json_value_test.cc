// Buffered values keep the text's order and repeats; value trees keep one
// member per key (the later one) in ascending byte order of keys.
#include "json/json_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "json/buffered_value.h"
#include "json/text_reader.h"
#include "json_test_support.h"

namespace kelvarine::json {
namespace {

// Copies the keys out in iteration order, so a test can check order and uniqueness with one
// comparison.
std::vector<std::string> keys_of(const JsonObject& object) {
  std::vector<std::string> keys;
  for (const auto& m : object) keys.emplace_back(m.key);
  return keys;
}

// Reads into a tape and walks the members as they were written. The repeated "b" must appear twice
// and count twice in size().
TEST(BufferedValue, ObjectKeepsTextOrderAndRepeatedKeys) {
  BufferedTape tape;
  auto value = read_text(R"({"b":1,"a":[true,null,{"x":"y"}],"b":2})", tape);
  ASSERT_TRUE(value.ok());
  std::vector<std::string> keys;
  for (BufferedMember m : value->members()) keys.emplace_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(value->size(), 3u);
  // One step from begin() skips the first "b" and lands on "a", whose value is the array.
  auto it = value->members().begin();
  ++it;
  BufferedValue array = (*it).value;
  ASSERT_TRUE(array.is_array());
  std::vector<ValueKind> kinds;
  for (BufferedValue e : array.elements()) kinds.push_back(e.kind());
  // The nested object counts as one element: its own key and text must not show up as further
  // kinds.
  EXPECT_EQ(kinds,
            (std::vector<ValueKind>{ValueKind::kBoolean, ValueKind::kNull, ValueKind::kObject}));
}

TEST(JsonValue, LaterRepeatedKeyWinsAndKeysComeInByteOrder) {
  auto value = read_json_value(R"({"b":1,"a":2,"B":3,"\u00e9":4,"b":5,"":6,"ab":7})");
  ASSERT_TRUE(value.ok());
  const JsonObject& object = value->as_object();
  EXPECT_EQ(keys_of(object), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xc3\xa9"}));
  ASSERT_NE(object.find("b"), nullptr);
  // The text gives "b" first as 1 and later as 5; only the 5 may remain.
  EXPECT_EQ(object.find("b")->as_unsigned(), 5u);
  EXPECT_EQ(object.find("c"), nullptr);
}

// Eighty members must shrink to forty. Descending keys followed by ascending ones mean that
// neither run alone gives the expected result.
TEST(JsonValue, LargeObjectsKeepTheLaterOfRepeatedKeys) {
  // Keys k39 ... k0, then k0 ... k39 again with other values.
  std::string text = "{";
  for (int i = 39; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  for (int i = 0; i < 40; ++i) {
    // The last member closes the object instead of adding a comma, which keeps the text valid
    // JSON.
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(100 + i) + (i < 39 ? "," : "}");
  }
  auto value = read_json_value(text);
  ASSERT_TRUE(value.ok());
  const JsonObject& object = value->as_object();
  ASSERT_EQ(object.size(), 40u);
  // The empty string sorts before every key here, so the first comparison holds too. The strict
  // comparison also rules out a key left in twice. The order is by bytes, so "k10" comes before
  // "k2".
  std::string previous;
  for (const auto& m : object) {
    EXPECT_LT(previous, m.key);
    previous = m.key;
    // The expected value is worked out from the key: "k7" was 7 in the first run and 107 in the
    // second, and 107 must win.
    EXPECT_EQ(m.value.as_unsigned(), 100u + std::stoul(std::string(m.key.substr(1))));
  }
}

// Sorting and dropping of repeats must also reach objects inside arrays and inside other objects.
// Here the later "k" even changes the kind of the value, from a number to an array.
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

// A number as JSON text and the kind it must be read as.
struct KindCase {
  const char* json;
  NumberKind kind;
};

// The cases sit on both sides of the 64-bit limits: 2^64-1 is still unsigned and 2^64 becomes a
// float, while -2^63 is still signed and one less becomes a float. A fraction or exponent makes a
// float even of a whole number.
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
  // -0.0 compares equal to 0.0, so only the sign bit shows that the minus survived. An integer
  // kind could not hold it.
  EXPECT_TRUE(std::signbit(neg_zero->as_float()));
}

// "c" is inserted after "m" but must be placed before it, and the second "m" must replace the
// value instead of adding a member.
TEST(JsonValue, InsertOrAssignKeepsOrder) {
  JsonObject object;
  object.insert_or_assign("m", JsonValue(true));
  object.insert_or_assign("c", JsonValue::from_signed(-1));
  object.insert_or_assign("m", JsonValue("x"));
  EXPECT_EQ(keys_of(object), (std::vector<std::string>{"c", "m"}));
  EXPECT_EQ(object.find("m")->as_text(), "x");
}

TEST(JsonValue, KeysSharingLongPrefixesOrLikePaddingKeepByteOrder) {
  // Keys of 0 to 10 bytes, with zero bytes, shared prefixes of 4 and 8
  // bytes, and high bytes, written in descending order and then again.
  const std::vector<std::string> ascending = {"",          std::string("\0", 1),
                                              "a",         std::string("a\0", 2),
                                              "abc",       "abcd",
                                              "abcdefgh",  std::string("abcdefgh\0", 9),
                                              "abcdefghi", "abcdefgi",
                                              "abcd\x7f",  "abcd\xc3\xa9",
                                              "b"};
  std::string text = "{";
  // JSON text may not hold a raw zero byte, so that one is written as an escape. The other bytes
  // used here may stand as they are.
  auto escaped = [](const std::string& key) {
    std::string out;
    for (char c : key) out += c == '\0' ? std::string("\\u0000") : std::string(1, c);
    return out;
  };
  // Testing before the decrement lets the unsigned index run from 12 down to 0 without wrapping.
  for (std::size_t i = ascending.size(); i-- > 0;) {
    text.append("\"").append(escaped(ascending[i])).append("\":");
    text.append(std::to_string(i)).append(",");
  }
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    text.append("\"").append(escaped(ascending[i])).append("\":");
    text.append(std::to_string(100 + i)).append(i + 1 < ascending.size() ? "," : "}");
  }
  auto value = read_json_value(text);
  ASSERT_TRUE(value.ok()) << value.error().display();
  // The bytes must compare as unsigned: "abcd\xc3\xa9" comes after "abcd\x7f", which a signed
  // comparison would reverse.
  EXPECT_EQ(keys_of(value->as_object()), ascending);
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    ASSERT_NE(value->as_object().find(ascending[i]), nullptr) << i;
    // Each key was first written with its index and then with 100 more, so "b" at index 12 must
    // read 112.
    EXPECT_EQ(value->as_object().find(ascending[i])->as_unsigned(), 100 + i);
  }
}

// Values taken out of a built tree, copies of it and its grown containers
// stay whole once the tree is gone (the sanitizer build checks the memory).
TEST(JsonValue, ValuesMovedOutOfATreeOutliveIt) {
  // Declared outside the block so that they live on when the tree is destroyed at its end.
  JsonValue array_member;
  JsonValue text_element;
  JsonValue object_element;
  {
    auto tree = read_json_value(
        R"({"list":[["deep",{"k":"v"}],"a text longer than fifteen bytes",{"x":[1,2]}]})");
    ASSERT_TRUE(tree.ok());
    JsonValue& list = *tree->as_object().find("list");
    array_member = std::move(list.as_array()[0]);
    text_element = std::move(list.as_array()[1]);
    // Moves the bare object out and wraps it in a new value, a different path from moving a whole
    // JsonValue as above.
    object_element = JsonValue(std::move(list.as_array()[2].as_object()));
  }
  ASSERT_TRUE(array_member.is_array());
  EXPECT_EQ(array_member.as_array()[0].as_text(), "deep");
  EXPECT_EQ(array_member.as_array()[1].as_object().find("k")->as_text(), "v");
  EXPECT_EQ(text_element.as_text(), "a text longer than fifteen bytes");
  EXPECT_EQ(object_element.as_object().find("x")->as_array()[1].as_unsigned(), 2u);
}

TEST(JsonValue, CopiesAndMovedRootsAreEqualAndIndependent) {
  auto tree = read_json_value(R"({"b":[true,null,-1,2.5,"t"],"a":{"c":{}},"d":[]})");
  ASSERT_TRUE(tree.ok());
  const JsonValue original = *tree;
  JsonValue copy = original;
  EXPECT_EQ(copy, original);
  JsonValue moved = std::move(*tree);
  EXPECT_EQ(moved, original);
  // Changes an element two levels down, since a copy that shared its inner containers would change
  // the others as well.
  copy.as_object().find("b")->as_array()[0] = JsonValue(false);
  EXPECT_NE(copy, original);
  EXPECT_EQ(moved, original);
  // Assigning over the changed copy must replace its whole content, including the altered element.
  copy = moved;
  EXPECT_EQ(copy, original);
}

TEST(JsonValue, BuiltContainersGrowAndAcceptOtherTrees) {
  auto tree = read_json_value(R"({"list":[{"k":1}],"m":"x"})");
  auto other = read_json_value(R"(["another tree",{"z":[0]}])");
  ASSERT_TRUE(tree.ok() && other.ok());
  JsonArray& list = tree->as_object().find("list")->as_array();
  // Adds 0, -1 ... -19 behind the one element already there, so index 20 holds -19 and the other
  // tree lands at index 21.
  for (int i = 0; i < 20; ++i) list.push_back(JsonValue::from_signed(-i));
  list.push_back(std::move(*other));
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list[0].as_object().find("k")->as_unsigned(), 1u);
  EXPECT_EQ(list[20].as_signed(), -19);
  EXPECT_EQ(list[21].as_array()[1].as_object().find("z")->as_array()[0].as_unsigned(), 0u);

  JsonObject& root = tree->as_object();
  // "a" goes in front of the existing members, which may move them. The reference list is
  // therefore not used from here on, and the array is looked up again below.
  root.insert_or_assign("a", JsonValue("first"));
  root.insert_or_assign("m", JsonValue::from_unsigned(7));
  root.insert_or_assign("zz", JsonValue(JsonArray()));
  EXPECT_EQ(keys_of(root), (std::vector<std::string>{"a", "list", "m", "zz"}));
  EXPECT_EQ(root.find("m")->as_unsigned(), 7u);
  EXPECT_EQ(root.find("list")->as_array().size(), 22u);

  // The result is a temporary that ends with this statement, so root_array must hold all it needs
  // by itself before it grows.
  JsonValue root_array = std::move(*read_json_value(R"([["kept"],"x"])"));
  root_array.as_array().push_back(JsonValue("y"));
  EXPECT_EQ(root_array.as_array()[0].as_array()[0].as_text(), "kept");
  EXPECT_EQ(root_array.as_array()[2].as_text(), "y");
}

}  // namespace
}  // namespace kelvarine::json
