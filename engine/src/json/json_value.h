// `JsonValue`: an owned JSON value tree, the form in which a "configureGraph"
// command carries its graph.
//
// Six kinds as in the text, numbers with their kind (unsigned, signed,
// float), texts in UTF-8, arrays in order. An object holds each key once and
// yields its members in ascending byte order of their keys; building one from
// a text that repeats a key keeps the later value.
//
// `to_json_value` builds a tree from a `BufferedValue`; it never fails.
#ifndef KELVARINE_JSON_JSON_VALUE_H_
#define KELVARINE_JSON_JSON_VALUE_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/kind.h"

namespace kelvarine::json {

class JsonValue;
class BufferedValue;
struct JsonMember;

using JsonArray = std::vector<JsonValue>;

// The members of an object, one per key, in ascending byte order of keys.
class JsonObject {
 public:
  JsonObject();
  JsonObject(const JsonObject&);
  JsonObject(JsonObject&&) noexcept;
  JsonObject& operator=(const JsonObject&);
  JsonObject& operator=(JsonObject&&) noexcept;
  ~JsonObject();

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  const JsonMember* begin() const;
  const JsonMember* end() const;
  JsonMember* begin();
  JsonMember* end();

  // The value of `key`, or null when the object has no such member.
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);

  // Sets the value of `key`, replacing any value it had.
  void insert_or_assign(std::string key, JsonValue value);

  bool operator==(const JsonObject& other) const;

 private:
  friend class JsonTreeBuilder;
  std::vector<JsonMember> members_;
};

class JsonValue {
 public:
  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : v_(value) {}
  JsonValue(std::string text) : v_(std::move(text)) {}
  JsonValue(const char* text) : v_(std::string(text)) {}
  JsonValue(JsonArray elements) : v_(std::move(elements)) {}
  JsonValue(JsonObject members) : v_(std::move(members)) {}
  static JsonValue from_unsigned(std::uint64_t n) {
    return JsonValue(Storage(std::in_place_index<2>, n));
  }
  static JsonValue from_signed(std::int64_t n) {
    return JsonValue(Storage(std::in_place_index<3>, n));
  }
  static JsonValue from_float(double n) { return JsonValue(Storage(std::in_place_index<4>, n)); }

  ValueKind kind() const;
  bool is_null() const { return v_.index() == 0; }
  bool is_bool() const { return v_.index() == 1; }
  bool is_number() const { return v_.index() >= 2 && v_.index() <= 4; }
  bool is_text() const { return v_.index() == 5; }
  bool is_array() const { return v_.index() == 6; }
  bool is_object() const { return v_.index() == 7; }

  // Preconditions: the matching kind (and number kind for the numbers).
  NumberKind number_kind() const;
  bool as_bool() const { return get<1>(); }
  std::uint64_t as_unsigned() const { return get<2>(); }
  std::int64_t as_signed() const { return get<3>(); }
  double as_float() const { return get<4>(); }
  const std::string& as_text() const { return get<5>(); }
  std::string& as_text() { return get<5>(); }
  const JsonArray& as_array() const { return get<6>(); }
  JsonArray& as_array() { return get<6>(); }
  const JsonObject& as_object() const { return get<7>(); }
  JsonObject& as_object() { return get<7>(); }

  // Numbers compare by kind and value (bits for floats, so -0.0 != 0.0).
  bool operator==(const JsonValue& other) const;

 private:
  using Storage = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double,
                               std::string, JsonArray, JsonObject>;
  friend class JsonTreeBuilder;
  explicit JsonValue(Storage storage) : v_(std::move(storage)) {}

  template <std::size_t I>
  const std::variant_alternative_t<I, Storage>& get() const {
    assert(v_.index() == I);
    return std::get<I>(v_);
  }
  template <std::size_t I>
  std::variant_alternative_t<I, Storage>& get() {
    assert(v_.index() == I);
    return std::get<I>(v_);
  }

  Storage v_;
};

struct JsonMember {
  std::string key;
  JsonValue value;
  bool operator==(const JsonMember&) const = default;
};

JsonValue to_json_value(const BufferedValue& value);

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_JSON_VALUE_H_
