/*
 * Reads the graph's closed enumerations from JSON by looking a name up in a per-type table and
 * using the index found as the enumerator's value. A value goes from a public `from_json` to a
 * shared template, which splits it into a name and an optional accompanying value, then through
 * the type's `from_name` to the shared lookup. The tables also serve `name()` in the other
 * direction, so table order and enumerator order must agree.
 */
#include "graph/enumerations.h"

#include "json/describe.h"

namespace kelvarine::graph {
namespace {

// Indexed by `NodeKind::Value`, so a new kind needs its name at the same position. An extra name
// does not compile, but a dropped one does and leaves the last entry empty.
constexpr std::array<std::string_view, 10> kNodeKindNames = {
    "physicalInput", "applicationInput", "systemAudioInput", "fileInput",       "mixBus",
    "monitorBus",    "effect",           "recorder",         "virtualEndpoint", "physicalOutput",
};

constexpr std::array<std::string_view, 11> kEffectKindNames = {
    "autoMic", "gain", "highPass",       "eq",    "deEsser",  "compressor",
    "limiter", "gate", "speechEnhancer", "delay", "polarity",
};

constexpr std::array<std::string_view, 2> kChannelLayoutNames = {"mono", "stereo"};

// Steps shared by the three `from_name` readers: the name must be one of
// `Enum::names()`, then the accompanying value must be absent or null.
template <class Enum>
Result<Enum, json::Error> enum_from_name(std::string_view name,
                                         const json::JsonValue* accompanying) {
  std::span<const std::string_view> names = Enum::names();
  std::size_t position = 0;
  while (position < names.size() && names[position] != name) ++position;
  // The search ran off the end. The whole table goes into the error along with the unknown name.
  if (position == names.size()) return fail(json::Error::unknown_variant(name, names));
  if (accompanying != nullptr && !accompanying->is_null()) {
    return fail(json::Error::invalid_type(json::describe(*accompanying), json::kExpectUnit));
  }
  // The cast is in range because the index was found in the table: "mixBus" is at 4, which is
  // `NodeKind::mixBus`.
  return Enum(static_cast<typename Enum::Value>(position));
}

// The text or single-member-object forms shared by the three `from_json`
// readers.
template <class Enum>
Result<Enum, json::Error> enum_from_json(const json::JsonValue& value) {
  if (value.is_text()) return Enum::from_name(value.as_text(), nullptr);
  if (value.is_object()) {
    const json::JsonObject& object = value.as_object();
    // An empty object fails here as well, so `begin()` below has a member to point at.
    if (object.size() != 1) {
      return fail(json::Error::invalid_value(json::describe_map(), json::kExpectSingleKeyMap));
    }
    return Enum::from_name(object.begin()->key, &object.begin()->value);
  }
  return fail(json::Error::invalid_type(json::describe(value), json::kExpectStringOrMap));
}

}  // namespace

Result<NodeKind, json::Error> NodeKind::from_json(const json::JsonValue& value) {
  return enum_from_json<NodeKind>(value);
}

Result<NodeKind, json::Error> NodeKind::from_name(std::string_view name,
                                                  const json::JsonValue* accompanying) {
  return enum_from_name<NodeKind>(name, accompanying);
}

Result<std::optional<EffectKind>, json::Error> EffectKind::from_json(const json::JsonValue& value) {
  // Null has to be caught first, since the shared reader would refuse it as a wrong type.
  if (value.is_null()) return std::optional<EffectKind>();
  Result<EffectKind, json::Error> effect = enum_from_json<EffectKind>(value);
  if (!effect) return fail(std::move(effect).error());
  return std::optional<EffectKind>(*effect);
}

Result<EffectKind, json::Error> EffectKind::from_name(std::string_view name,
                                                      const json::JsonValue* accompanying) {
  return enum_from_name<EffectKind>(name, accompanying);
}

Result<ChannelLayout, json::Error> ChannelLayout::from_json(const json::JsonValue& value) {
  return enum_from_json<ChannelLayout>(value);
}

Result<ChannelLayout, json::Error> ChannelLayout::from_name(std::string_view name,
                                                            const json::JsonValue* accompanying) {
  return enum_from_name<ChannelLayout>(name, accompanying);
}

std::span<const std::string_view> NodeKind::names() {
  return kNodeKindNames;
}
std::span<const std::string_view> EffectKind::names() {
  return kEffectKindNames;
}
std::span<const std::string_view> ChannelLayout::names() {
  return kChannelLayoutNames;
}

}  // namespace kelvarine::graph
