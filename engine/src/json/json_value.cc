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

// Builds a tree from a tape in one pass, each value constructed in its final
// place. An object's members are ordered before any of them is built: its
// keys are sorted by (key, position in the text), so that the last of equal
// keys ends each run and is the one kept.
class JsonTreeBuilder {
 public:
  explicit JsonTreeBuilder(const BufferedTape& tape) : tape_(tape) {}

  void build(JsonValue& out, std::uint32_t index) {
    const BufferedNode& node = tape_.node(index);
    switch (node.kind) {
      case ValueKind::kNull:
        return;
      case ValueKind::kBoolean:
        out.v_.emplace<1>(node.data != 0);
        return;
      case ValueKind::kNumber:
        switch (node.number) {
          case NumberKind::kUnsigned:
            out.v_.emplace<2>(node.data);
            return;
          case NumberKind::kSigned:
            out.v_.emplace<3>(static_cast<std::int64_t>(node.data));
            return;
          case NumberKind::kFloat:
            out.v_.emplace<4>(std::bit_cast<double>(node.data));
            return;
        }
        return;
      case ValueKind::kText:
        out.v_.emplace<5>(tape_.text_of(node));
        return;
      case ValueKind::kArray: {
        JsonArray& elements = out.v_.emplace<6>();
        elements.resize(node.size);
        std::uint32_t child = index + 1;
        for (JsonValue& element : elements) {
          build(element, child);
          child = tape_.next_sibling(child);
        }
        return;
      }
      case ValueKind::kObject:
        build_object(out.v_.emplace<7>(), index, node.size);
        return;
    }
  }

 private:
  struct Key {
    std::string_view text;
    std::uint32_t node;  // the key's node; its value is the next one
  };

  static bool less(const Key& a, const Key& b) {
    const int order = a.text.compare(b.text);
    return order < 0 || (order == 0 && a.node < b.node);
  }

  void build_object(JsonObject& object, std::uint32_t index, std::uint32_t count) {
    // The keys of this object sit at [base, base + count) of `keys_`; nested
    // objects use the room above while their values are built.
    const std::size_t base = keys_.size();
    std::uint32_t child = index + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
      keys_.push_back(Key{tape_.text_of(tape_.node(child)), child});
      child = tape_.next_sibling(child + 1);
    }
    const auto first = keys_.begin() + static_cast<std::ptrdiff_t>(base);
    if (count <= 16) {
      for (auto i = first + 1; i < keys_.end(); ++i) {
        const Key moving = *i;
        auto j = i;
        for (; j != first && less(moving, *(j - 1)); --j) *j = *(j - 1);
        *j = moving;
      }
    } else {
      std::sort(first, keys_.end(), less);
    }
    std::size_t unique = 0;
    for (std::size_t i = base; i < keys_.size(); ++i) {
      if (i + 1 == keys_.size() || keys_[i + 1].text != keys_[i].text)
        keys_[unique++ + base] = keys_[i];
    }
    keys_.resize(base + unique);
    object.members_.resize(unique);
    for (std::size_t i = 0; i < unique; ++i) {
      const Key key = keys_[base + i];
      JsonMember& member = object.members_[i];
      member.key.assign(key.text);
      build(member.value, key.node + 1);
    }
    keys_.resize(base);
  }

  const BufferedTape& tape_;
  std::vector<Key> keys_;
};

JsonValue to_json_value(const BufferedValue& value) {
  JsonValue out;
  JsonTreeBuilder(*value.tape()).build(out, value.index());
  return out;
}

}  // namespace kelvarine::json
