/*
 * Keeps object members in one vector sorted by key without repeats, and copies buffered values
 * into owned trees. The constructor establishes that order, find and insert_or_assign rely on it
 * for binary search, and insert_or_assign preserves it. to_json_value recurses through arrays and
 * objects and leaves repeated keys to the constructor.
 */
#include "json/json_value.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "json/buffered_value.h"

namespace kelvarine::json {
namespace {

// std::string compares its characters as unsigned bytes, which gives the ascending byte order that
// lookups need. The searches must use this same order.
bool key_less(const JsonMember& a, const JsonMember& b) {
  return a.key < b.key;
}

bool same_key(const JsonMember& a, const JsonMember& b) {
  return a.key == b.key;
}

bool precedes(const JsonMember& member, std::string_view key) {
  return member.key < key;
}

}  // namespace

JsonObject::JsonObject(std::vector<JsonMember> members) : members_(std::move(members)) {
  // Most objects come with their keys in ascending order, each once.
  if (std::adjacent_find(members_.begin(), members_.end(), std::not_fn(key_less)) ==
      members_.end()) {
    return;
  }
  // Reversed, a stable sort puts the later of equal keys first in its run,
  // where `unique` keeps it.
  std::reverse(members_.begin(), members_.end());
  std::stable_sort(members_.begin(), members_.end(), key_less);
  members_.erase(std::unique(members_.begin(), members_.end(), same_key), members_.end());
}

const JsonValue* JsonObject::find(std::string_view key) const {
  const auto it = std::lower_bound(members_.begin(), members_.end(), key, precedes);
  return it != members_.end() && it->key == key ? &it->value : nullptr;
}

JsonValue* JsonObject::find(std::string_view key) {
  // Casting away const is sound because this overload runs only on a non-const object.
  return const_cast<JsonValue*>(std::as_const(*this).find(key));
}

void JsonObject::insert_or_assign(std::string_view key, JsonValue value) {
  const auto it = std::lower_bound(members_.begin(), members_.end(), key, precedes);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    // The lower bound is the position that keeps the order. Inserting shifts later members and may
    // reallocate, so pointers obtained from find must not be kept across this call.
    members_.insert(it, JsonMember{std::string(key), std::move(value)});
  }
}

// Recursion goes as deep as the value is nested. Keys and texts are copied into the new tree.
JsonValue to_json_value(const BufferedValue& value) {
  switch (value.kind()) {
    case ValueKind::kNull:
      return JsonValue();
    case ValueKind::kBoolean:
      return JsonValue(value.as_bool());
    case ValueKind::kNumber:
      switch (value.number_kind()) {
        case NumberKind::kUnsigned:
          return JsonValue::from_unsigned(value.as_unsigned());
        case NumberKind::kSigned:
          return JsonValue::from_signed(value.as_signed());
        case NumberKind::kFloat:
          return JsonValue::from_float(value.as_float());
      }
      break;
    case ValueKind::kText:
      return JsonValue(value.as_text());
    case ValueKind::kArray: {
      JsonArray elements;
      elements.reserve(value.size());
      for (BufferedValue element : value.elements()) elements.push_back(to_json_value(element));
      return JsonValue(std::move(elements));
    }
    case ValueKind::kObject: {
      std::vector<JsonMember> members;
      members.reserve(value.size());
      for (BufferedMember member : value.members()) {
        members.push_back(JsonMember{std::string(member.key), to_json_value(member.value)});
      }
      // Members are passed on in their original order, since that order decides which of two equal
      // keys is kept.
      return JsonValue(JsonObject(std::move(members)));
    }
  }
  return JsonValue();
}

}  // namespace kelvarine::json
