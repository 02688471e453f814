#include "json/json_value.h"

#include <algorithm>
#include <bit>

#include "json/buffered_value.h"

namespace kelvarine::json {

JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject&) = default;
JsonObject::JsonObject(JsonObject&&) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject&) = default;
JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;
JsonObject::~JsonObject() = default;

std::size_t JsonObject::size() const {
  return members_.size();
}
const JsonMember* JsonObject::begin() const {
  return members_.data();
}
const JsonMember* JsonObject::end() const {
  return members_.data() + members_.size();
}
JsonMember* JsonObject::begin() {
  return members_.data();
}
JsonMember* JsonObject::end() {
  return members_.data() + members_.size();
}

namespace {

template <class Members>
auto lower_bound_key(Members& members, std::string_view key) {
  return std::lower_bound(
      members.begin(), members.end(), key,
      [](const JsonMember& m, std::string_view k) { return m.key.compare(k) < 0; });
}

}  // namespace

const JsonValue* JsonObject::find(std::string_view key) const {
  auto it = lower_bound_key(members_, key);
  return it != members_.end() && it->key == key ? &it->value : nullptr;
}

JsonValue* JsonObject::find(std::string_view key) {
  auto it = lower_bound_key(members_, key);
  return it != members_.end() && it->key == key ? &it->value : nullptr;
}

void JsonObject::insert_or_assign(std::string key, JsonValue value) {
  auto it = lower_bound_key(members_, key);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    members_.insert(it, JsonMember{std::move(key), std::move(value)});
  }
}

bool JsonObject::operator==(const JsonObject& other) const {
  return members_ == other.members_;
}

ValueKind JsonValue::kind() const {
  switch (v_.index()) {
    case 0:
      return ValueKind::kNull;
    case 1:
      return ValueKind::kBoolean;
    case 2:
    case 3:
    case 4:
      return ValueKind::kNumber;
    case 5:
      return ValueKind::kText;
    case 6:
      return ValueKind::kArray;
    default:
      return ValueKind::kObject;
  }
}

NumberKind JsonValue::number_kind() const {
  assert(is_number());
  switch (v_.index()) {
    case 2:
      return NumberKind::kUnsigned;
    case 3:
      return NumberKind::kSigned;
    default:
      return NumberKind::kFloat;
  }
}

bool JsonValue::operator==(const JsonValue& other) const {
  if (v_.index() != other.v_.index()) return false;
  if (is_number() && number_kind() == NumberKind::kFloat) {
    return std::bit_cast<std::uint64_t>(as_float()) ==
           std::bit_cast<std::uint64_t>(other.as_float());
  }
  return v_ == other.v_;
}

// Builds objects in bulk: members are gathered in text order, then sorted
// stably by key so that of equal keys the last one written wins.
class JsonObjectBuilder {
 public:
  static JsonObject build(std::vector<JsonMember>&& members) {
    auto less = [](const JsonMember& a, const JsonMember& b) { return a.key.compare(b.key) < 0; };
    if (members.size() <= 16) {
      // Insertion sort: stable, and without the merge sort's buffer.
      for (std::size_t i = 1; i < members.size(); ++i) {
        std::size_t j = i;
        if (!less(members[j], members[j - 1])) continue;
        JsonMember moving = std::move(members[j]);
        do {
          members[j] = std::move(members[j - 1]);
          --j;
        } while (j > 0 && less(moving, members[j - 1]));
        members[j] = std::move(moving);
      }
    } else {
      std::stable_sort(members.begin(), members.end(), less);
    }
    JsonObject object;
    auto& out = object.members_;
    out.reserve(members.size());
    for (auto& m : members) {
      if (!out.empty() && out.back().key == m.key) {
        out.back().value = std::move(m.value);
      } else {
        out.push_back(std::move(m));
      }
    }
    return object;
  }
};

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
      return JsonValue(std::string(value.as_text()));
    case ValueKind::kArray: {
      JsonArray elements;
      elements.reserve(value.size());
      for (BufferedValue element : value.elements()) elements.push_back(to_json_value(element));
      return JsonValue(std::move(elements));
    }
    case ValueKind::kObject: {
      std::vector<JsonMember> members;
      members.reserve(value.size());
      for (BufferedMember m : value.members()) {
        members.push_back(JsonMember{std::string(m.key), to_json_value(m.value)});
      }
      return JsonValue(JsonObjectBuilder::build(std::move(members)));
    }
  }
  return JsonValue();
}

}  // namespace kelvarine::json
