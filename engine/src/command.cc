#include "command.h"

#include <array>
#include <optional>

#include "engine_mode_reader.h"
#include "json/choice_reader.h"
#include "json/describe.h"

namespace kelvarine {
namespace {

constexpr std::array<std::string_view, 6> kTypeNames = {"hello", "configureGraph", "start",
                                                        "stop",  "getSnapshot",    "shutdown"};

constexpr std::string_view kTypeKey = "type";
constexpr std::string_view kPayloadKey = "payload";

// The expectation of each variant's payload reader, by index.
constexpr std::array<std::string_view, 6> kPayloadExpectations = {
    "struct variant CommandBody::Hello",     "struct variant CommandBody::ConfigureGraph",
    "struct variant CommandBody::Start",     "unit variant CommandBody::Stop",
    "unit variant CommandBody::GetSnapshot", "unit variant CommandBody::Shutdown"};

// The one field of each record payload, by index.
constexpr std::array<std::string_view, 3> kPayloadFields = {"token", "graph", "mode"};

CommandBody unit_body(std::size_t index) {
  switch (index) {
    case 3:
      return CommandBody::Stop{};
    case 4:
      return CommandBody::GetSnapshot{};
    default:
      return CommandBody::Shutdown{};
  }
}

Result<CommandBody, json::Error> read_record_field(std::size_t index,
                                                   const json::BufferedValue& value) {
  switch (index) {
    case 0:
      if (!value.is_text())
        return fail(json::Error::invalid_type(json::describe(value), json::kExpectString));
      return CommandBody(CommandBody::Hello{std::string(value.as_text())});
    case 1:
      return CommandBody(CommandBody::ConfigureGraph{json::to_json_value(value)});
    default: {
      auto mode = read_engine_mode(value);
      if (!mode) return fail(std::move(mode).error());
      return CommandBody(CommandBody::Start{*mode});
    }
  }
}

}  // namespace

std::string_view CommandBody::type_name(std::size_t index) {
  return kTypeNames.at(index);
}

Result<std::size_t, json::Error> CommandBody::read_type(const json::BufferedValue& value) {
  return json::read_choice(value, kTypeNames);
}

Result<CommandBody, json::Error> CommandBody::read_payload(std::size_t index,
                                                           const json::BufferedValue& value) {
  if (index >= 3) {
    if (!value.is_null()) {
      return fail(json::Error::invalid_type(json::describe(value), kPayloadExpectations[index]));
    }
    return unit_body(index);
  }
  if (!value.is_object()) {
    return fail(json::Error::invalid_type(json::describe(value), kPayloadExpectations[index]));
  }
  const std::string_view field = kPayloadFields[index];
  std::optional<CommandBody> body;
  for (json::BufferedMember member : value.members()) {
    if (member.key != field) continue;
    if (body) return fail(json::Error::duplicate_field(field));
    auto read = read_record_field(index, member.value);
    if (!read) return fail(std::move(read).error());
    body = std::move(read).value();
  }
  if (!body) return fail(json::Error::missing_field(field));
  return std::move(*body);
}

Result<CommandBody, json::Error> CommandBody::read(std::span<const json::BufferedMember> members) {
  // The relevant members in text order: the next one after `from`, or none.
  auto next = [&](std::size_t from) {
    while (from < members.size() && members[from].key != kTypeKey &&
           members[from].key != kPayloadKey) {
      ++from;
    }
    return from;
  };
  const std::size_t first = next(0);
  if (first == members.size()) return fail(json::Error::missing_field(kTypeKey));
  std::size_t index = 0;
  std::optional<CommandBody> body;
  std::size_t rest = 0;
  if (members[first].key == kTypeKey) {
    auto type = read_type(members[first].value);
    if (!type) return fail(std::move(type).error());
    index = *type;
    const std::size_t second = next(first + 1);
    if (second == members.size()) {
      if (index < 3) return fail(json::Error::missing_field(kPayloadKey));
      return unit_body(index);
    }
    if (members[second].key == kTypeKey) return fail(json::Error::duplicate_field(kTypeKey));
    auto read = read_payload(index, members[second].value);
    if (!read) return fail(std::move(read).error());
    body = std::move(read).value();
    rest = next(second + 1);
  } else {
    const std::size_t second = next(first + 1);
    if (second == members.size()) return fail(json::Error::missing_field(kTypeKey));
    if (members[second].key == kPayloadKey) return fail(json::Error::duplicate_field(kPayloadKey));
    auto type = read_type(members[second].value);
    if (!type) return fail(std::move(type).error());
    index = *type;
    auto read = read_payload(index, members[first].value);
    if (!read) return fail(std::move(read).error());
    body = std::move(read).value();
    rest = next(second + 1);
  }
  if (rest != members.size()) return fail(json::Error::duplicate_field(members[rest].key));
  return std::move(*body);
}

}  // namespace kelvarine
