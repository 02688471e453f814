#include "command.h"

#include <array>
#include <optional>

#include "engine_mode_reader.h"
#include "json/choice_reader.h"
#include "json/describe.h"

namespace kelvarine {
namespace {

// The command types in the order of their "type" names below.
enum class CommandType { kHello, kConfigureGraph, kStart, kStop, kGetSnapshot, kShutdown };

constexpr std::array<std::string_view, 6> kTypeNames = {"hello", "configureGraph", "start",
                                                        "stop",  "getSnapshot",    "shutdown"};
constexpr std::array<CommandType, 6> kTypes = {
    CommandType::kHello, CommandType::kConfigureGraph, CommandType::kStart,
    CommandType::kStop,  CommandType::kGetSnapshot,    CommandType::kShutdown};

constexpr std::string_view kTypeKey = "type";
constexpr std::string_view kPayloadKey = "payload";

Result<CommandType, json::Error> read_type(const json::BufferedValue& value) {
  auto index = json::read_choice(value, kTypeNames);
  if (!index) return fail(std::move(index).error());
  return kTypes[*index];
}

// A unit body: "payload" absent or null.
template <class Unit>
Result<CommandBody, json::Error> read_unit(const json::BufferedValue* payload,
                                           std::string_view expectation) {
  if (payload != nullptr && !payload->is_null()) {
    return fail(json::Error::invalid_type(json::describe(*payload), expectation));
  }
  return CommandBody(Unit{});
}

// A record body: "payload" an object whose member `field` is read by
// `read_field`; its other members are ignored.
template <class ReadField>
Result<CommandBody, json::Error> read_record(const json::BufferedValue* payload,
                                             std::string_view expectation, std::string_view field,
                                             ReadField read_field) {
  if (payload == nullptr) return fail(json::Error::missing_field(kPayloadKey));
  if (!payload->is_object()) {
    return fail(json::Error::invalid_type(json::describe(*payload), expectation));
  }
  std::optional<CommandBody> body;
  for (json::BufferedMember member : payload->members()) {
    if (member.key != field) continue;
    if (body) return fail(json::Error::duplicate_field(field));
    Result<CommandBody, json::Error> read = read_field(member.value);
    if (!read) return fail(std::move(read).error());
    body = std::move(read).value();
  }
  if (!body) return fail(json::Error::missing_field(field));
  return std::move(*body);
}

// The body of `type` from the value of "payload", or from none when the
// command has no "payload".
Result<CommandBody, json::Error> read_payload(CommandType type,
                                              const json::BufferedValue* payload) {
  switch (type) {
    case CommandType::kHello:
      return read_record(payload, "struct variant CommandBody::Hello", "token",
                         [](const json::BufferedValue& token) -> Result<CommandBody, json::Error> {
                           if (!token.is_text()) {
                             return fail(json::Error::invalid_type(json::describe(token),
                                                                   json::kExpectString));
                           }
                           return CommandBody(CommandBody::Hello{std::string(token.as_text())});
                         });
    case CommandType::kConfigureGraph:
      return read_record(payload, "struct variant CommandBody::ConfigureGraph", "graph",
                         [](const json::BufferedValue& graph) -> Result<CommandBody, json::Error> {
                           return CommandBody(CommandBody::ConfigureGraph{json::to_json_value(graph)});
                         });
    case CommandType::kStart:
      return read_record(payload, "struct variant CommandBody::Start", "mode",
                         [](const json::BufferedValue& mode) -> Result<CommandBody, json::Error> {
                           auto read = read_engine_mode(mode);
                           if (!read) return fail(std::move(read).error());
                           return CommandBody(CommandBody::Start{*read});
                         });
    case CommandType::kStop:
      return read_unit<CommandBody::Stop>(payload, "unit variant CommandBody::Stop");
    case CommandType::kGetSnapshot:
      return read_unit<CommandBody::GetSnapshot>(payload, "unit variant CommandBody::GetSnapshot");
    case CommandType::kShutdown:
      return read_unit<CommandBody::Shutdown>(payload, "unit variant CommandBody::Shutdown");
  }
  return fail(json::Error::missing_field(kTypeKey));
}

}  // namespace

Result<CommandBody, json::Error> CommandBody::read(const json::BufferedValue& rest) {
  // "type" and "payload" in text order: the first two, and the key of a
  // third, which is always a repeat.
  json::BufferedMember first;
  json::BufferedMember second;
  std::string_view third;
  std::size_t count = 0;
  for (json::BufferedMember member : rest.members()) {
    if (member.key != kTypeKey && member.key != kPayloadKey) continue;
    if (++count == 1) {
      first = member;
    } else if (count == 2) {
      second = member;
    } else {
      third = member.key;
      break;
    }
  }
  if (count == 0) return fail(json::Error::missing_field(kTypeKey));
  const json::BufferedMember* type_member = &first;
  const json::BufferedValue* payload = nullptr;
  if (first.key == kTypeKey) {
    if (count > 1) {
      if (second.key == kTypeKey) {
        // The repeat is found once the first "type" has been read.
        auto type = read_type(first.value);
        if (!type) return fail(std::move(type).error());
        return fail(json::Error::duplicate_field(kTypeKey));
      }
      payload = &second.value;
    }
  } else {
    if (count == 1) return fail(json::Error::missing_field(kTypeKey));
    if (second.key == kPayloadKey) return fail(json::Error::duplicate_field(kPayloadKey));
    type_member = &second;
    payload = &first.value;
  }
  auto type = read_type(type_member->value);
  if (!type) return fail(std::move(type).error());
  auto body = read_payload(*type, payload);
  if (!body || count < 3) return body;
  return fail(json::Error::duplicate_field(third));
}

}  // namespace kelvarine
