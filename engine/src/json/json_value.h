// `JsonValue`: an owned JSON value tree, the form in which a "configureGraph"
// command carries its graph.
//
// Six kinds as in the text, numbers with their kind (unsigned, signed,
// float), texts in UTF-8, arrays in order. An object holds each key once and
// yields its members in ascending byte order of their keys; building one from
// a text that repeats a key keeps the later value.
//
// `to_json_value` builds a tree from a `BufferedValue`; it never fails. Such a
// tree lives in one block of memory (its containers, texts and keys), which
// the root owns: building and dropping it costs one allocation. Every value
// may still be changed in place, copied and moved; a value moved out of such a
// tree, or copied, is copied to storage of its own first, so no value ever
// refers to a block it does not live in.
#ifndef KELVARINE_JSON_JSON_VALUE_H_
#define KELVARINE_JSON_JSON_VALUE_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "json/kind.h"

namespace kelvarine::json {

class JsonValue;
class BufferedValue;
struct JsonMember;

namespace detail {

// Where the storage of a text or container lives. `kHeap`: its own
// allocation, freed with it. `kInTree`: inside the block of the tree that
// holds it, freed with that block. `kBlock`: it is the start of a block that
// also holds everything below it, freed with it.
enum class Storage : std::uint8_t { kHeap, kInTree, kBlock };

// The storage of an array's elements or an object's members.
template <class Element>
struct ContainerStorage {
  // Takes `other`'s storage as it is, leaving `other` empty and on the heap.
  void hand_over(ContainerStorage& other) noexcept {
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    storage_ = std::exchange(other.storage_, Storage::kHeap);
  }

  Element* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  Storage storage_ = Storage::kHeap;
};

}  // namespace detail

// The elements of an array, in order.
class JsonArray : private detail::ContainerStorage<JsonValue> {
 public:
  JsonArray() = default;
  JsonArray(const JsonArray& other);
  JsonArray(JsonArray&& other) noexcept;
  JsonArray& operator=(const JsonArray& other);
  JsonArray& operator=(JsonArray&& other) noexcept;
  ~JsonArray();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const JsonValue* begin() const { return data_; }
  const JsonValue* end() const;
  JsonValue* begin() { return data_; }
  JsonValue* end();
  const JsonValue& operator[](std::size_t i) const;
  JsonValue& operator[](std::size_t i);

  void push_back(JsonValue value);

  bool operator==(const JsonArray& other) const;

 private:
  friend class JsonValue;
  friend class JsonTreeBuilder;
  void release();
  void steal(JsonArray& other);
  void copy_from(const JsonArray& other);
};

// The members of an object, one per key, in ascending byte order of keys.
// Keys are read-only; values may be changed in place.
class JsonObject : private detail::ContainerStorage<JsonMember> {
 public:
  JsonObject() = default;
  JsonObject(const JsonObject& other);
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(const JsonObject& other);
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const JsonMember* begin() const;
  const JsonMember* end() const;

  // The value of `key`, or null when the object has no such member.
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);

  // Sets the value of `key`, replacing any value it had.
  void insert_or_assign(std::string_view key, JsonValue value);

  bool operator==(const JsonObject& other) const;

 private:
  friend class JsonValue;
  friend class JsonTreeBuilder;
  void release();
  void steal(JsonObject& other);
  void copy_from(const JsonObject& other);
  std::size_t lower_bound(std::string_view key) const;
};

class JsonValue {
 public:
  JsonValue() {}  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : kind_(ValueKind::kBoolean) { number_bits_ = value ? 1 : 0; }
  JsonValue(std::string_view text);
  JsonValue(const std::string& text) : JsonValue(std::string_view(text)) {}
  JsonValue(const char* text) : JsonValue(std::string_view(text)) {}
  JsonValue(JsonArray elements);
  JsonValue(JsonObject members);
  static JsonValue from_unsigned(std::uint64_t n) { return number(NumberKind::kUnsigned, n); }
  static JsonValue from_signed(std::int64_t n) {
    return number(NumberKind::kSigned, static_cast<std::uint64_t>(n));
  }
  static JsonValue from_float(double n);

  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue() { release(); }

  ValueKind kind() const { return kind_; }
  bool is_null() const { return kind_ == ValueKind::kNull; }
  bool is_bool() const { return kind_ == ValueKind::kBoolean; }
  bool is_number() const { return kind_ == ValueKind::kNumber; }
  bool is_text() const { return kind_ == ValueKind::kText; }
  bool is_array() const { return kind_ == ValueKind::kArray; }
  bool is_object() const { return kind_ == ValueKind::kObject; }

  // Preconditions: the matching kind (and number kind for the numbers).
  NumberKind number_kind() const {
    assert(is_number());
    return number_;
  }
  bool as_bool() const {
    assert(is_bool());
    return number_bits_ != 0;
  }
  std::uint64_t as_unsigned() const {
    assert(is_number() && number_ == NumberKind::kUnsigned);
    return number_bits_;
  }
  std::int64_t as_signed() const {
    assert(is_number() && number_ == NumberKind::kSigned);
    return static_cast<std::int64_t>(number_bits_);
  }
  double as_float() const;
  std::string_view as_text() const {
    assert(is_text());
    return std::string_view(text_.data, text_.size);
  }
  const JsonArray& as_array() const {
    assert(is_array());
    return array_;
  }
  JsonArray& as_array() {
    assert(is_array());
    return array_;
  }
  const JsonObject& as_object() const {
    assert(is_object());
    return object_;
  }
  JsonObject& as_object() {
    assert(is_object());
    return object_;
  }

  // Numbers compare by kind and value (bits for floats, so -0.0 != 0.0).
  bool operator==(const JsonValue& other) const;

 private:
  friend class JsonArray;
  friend class JsonObject;
  friend class JsonTreeBuilder;

  struct Text {
    const char* data;
    std::uint32_t size;
    detail::Storage storage;
  };

  static JsonValue number(NumberKind kind, std::uint64_t bits) {
    JsonValue v;
    v.kind_ = ValueKind::kNumber;
    v.number_ = kind;
    v.number_bits_ = bits;
    return v;
  }
  void release();
  // Takes `other`'s contents, leaving it null; storage inside a tree is
  // copied, everything else handed over.
  void take(JsonValue& other);
  void copy_from(const JsonValue& other);
  // Moves the bits of `other` here, leaving it null: only for moves within
  // one tree, or of values that own all their storage.
  void relocate(JsonValue& other);

  union {
    std::uint64_t number_bits_ = 0;
    Text text_;
    JsonArray array_;
    JsonObject object_;
  };
  ValueKind kind_ = ValueKind::kNull;
  NumberKind number_ = NumberKind::kUnsigned;
};

struct JsonMember {
  std::string_view key;  // stored by the object that holds the member
  JsonValue value;
  bool operator==(const JsonMember&) const = default;
};

inline const JsonValue* JsonArray::end() const {
  return data_ + size_;
}
inline JsonValue* JsonArray::end() {
  return data_ + size_;
}
inline const JsonValue& JsonArray::operator[](std::size_t i) const {
  assert(i < size_);
  return data_[i];
}
inline JsonValue& JsonArray::operator[](std::size_t i) {
  assert(i < size_);
  return data_[i];
}
inline const JsonMember* JsonObject::begin() const {
  return data_;
}
inline const JsonMember* JsonObject::end() const {
  return data_ + size_;
}

JsonValue to_json_value(const BufferedValue& value);

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_JSON_VALUE_H_
