// `JsonValue`: an owned JSON value tree, the form in which a "configureGraph"
// command carries its graph.
//
// Six kinds as in the text, numbers with their kind (unsigned, signed,
// float), texts in UTF-8, arrays in order. An object holds each key once and
// yields its members in ascending byte order of their keys; building one from
// members that repeat a key keeps the later value.
//
// `to_json_value` builds a tree from a `BufferedValue`; it never fails.
#ifndef KELVARINE_JSON_JSON_VALUE_H_
#define KELVARINE_JSON_JSON_VALUE_H_

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/kind.h"

namespace kelvarine::json {

class JsonValue;
class BufferedValue;
struct JsonMember;

// The elements of an array, in order.
using JsonArray = std::vector<JsonValue>;

// The members of an object, one per key, in ascending byte order of keys.
// Keys are read-only; values may be changed in place.
class JsonObject {
 public:
  using const_iterator = std::vector<JsonMember>::const_iterator;

  JsonObject() = default;
  // The object of `members`; of members with equal keys the later is kept.
  explicit JsonObject(std::vector<JsonMember> members);

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;

  // The value of `key`, or null when the object has no such member.
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);

  // Sets the value of `key`, replacing any value it had.
  void insert_or_assign(std::string_view key, JsonValue value);

  bool operator==(const JsonObject&) const = default;

 private:
  std::vector<JsonMember> members_;
};

class JsonValue {
 public:
  JsonValue();  // null
  JsonValue(std::nullptr_t);
  JsonValue(bool value);
  JsonValue(std::string_view text);
  JsonValue(const std::string& text);
  JsonValue(const char* text);
  JsonValue(JsonArray elements);
  JsonValue(JsonObject members);
  static JsonValue from_unsigned(std::uint64_t n);
  static JsonValue from_signed(std::int64_t n);
  static JsonValue from_float(double n);

  ValueKind kind() const { return static_cast<ValueKind>(value_.index()); }
  bool is_null() const { return kind() == ValueKind::kNull; }
  bool is_number() const { return kind() == ValueKind::kNumber; }
  bool is_text() const { return kind() == ValueKind::kText; }
  bool is_array() const { return kind() == ValueKind::kArray; }
  bool is_object() const { return kind() == ValueKind::kObject; }

  // Preconditions: the matching kind (and number kind for the numbers).
  NumberKind number_kind() const { return std::get<Number>(value_).kind; }
  bool as_bool() const { return std::get<bool>(value_); }
  std::uint64_t as_unsigned() const { return number_bits(NumberKind::kUnsigned); }
  std::int64_t as_signed() const {
    return static_cast<std::int64_t>(number_bits(NumberKind::kSigned));
  }
  double as_float() const { return std::bit_cast<double>(number_bits(NumberKind::kFloat)); }
  std::string_view as_text() const { return std::get<std::string>(value_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(value_); }
  JsonArray& as_array() { return std::get<JsonArray>(value_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(value_); }
  JsonObject& as_object() { return std::get<JsonObject>(value_); }

  // Numbers compare by kind and bits (so -0.0 != 0.0).
  bool operator==(const JsonValue&) const = default;

 private:
  struct Number {
    NumberKind kind;
    std::uint64_t bits;  // the value, or a float's bits
    bool operator==(const Number&) const = default;
  };

  JsonValue(Number number);
  std::uint64_t number_bits([[maybe_unused]] NumberKind expected) const {
    const Number& number = std::get<Number>(value_);
    assert(number.kind == expected);
    return number.bits;
  }

  // The alternatives stand in the order of `ValueKind`.
  std::variant<std::monostate, bool, Number, std::string, JsonArray, JsonObject> value_;
};

struct JsonMember {
  std::string key;
  JsonValue value;
  bool operator==(const JsonMember&) const = default;
};

// Defined here, where the types of every alternative are complete.
inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(std::nullptr_t) {}
inline JsonValue::JsonValue(bool value) : value_(value) {}
inline JsonValue::JsonValue(std::string_view text)
    : value_(std::in_place_type<std::string>, text) {}
inline JsonValue::JsonValue(const std::string& text) : value_(text) {}
inline JsonValue::JsonValue(const char* text) : JsonValue(std::string_view(text)) {}
inline JsonValue::JsonValue(JsonArray elements) : value_(std::move(elements)) {}
inline JsonValue::JsonValue(JsonObject members) : value_(std::move(members)) {}
inline JsonValue::JsonValue(Number number) : value_(number) {}
inline JsonValue JsonValue::from_unsigned(std::uint64_t n) {
  return Number{NumberKind::kUnsigned, n};
}
inline JsonValue JsonValue::from_signed(std::int64_t n) {
  return Number{NumberKind::kSigned, static_cast<std::uint64_t>(n)};
}
inline JsonValue JsonValue::from_float(double n) {
  return Number{NumberKind::kFloat, std::bit_cast<std::uint64_t>(n)};
}

inline std::size_t JsonObject::size() const {
  return members_.size();
}
inline bool JsonObject::empty() const {
  return members_.empty();
}
inline JsonObject::const_iterator JsonObject::begin() const {
  return members_.begin();
}
inline JsonObject::const_iterator JsonObject::end() const {
  return members_.end();
}

JsonValue to_json_value(const BufferedValue& value);

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_JSON_VALUE_H_
