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

// A "payload" as found: absent, or its value.
using Payload = std::optional<json::BufferedValue>;

// A unit body: "payload" absent or null.
template <class Unit>
Result<CommandBody, json::Error> read_unit(const Payload& payload, std::string_view expectation) {
  if (payload && !payload->is_null()) {
    return fail(json::Error::invalid_type(json::describe(*payload), expectation));
  }
  return Result<CommandBody, json::Error>(std::in_place, Unit{});
}

// A record body: "payload" an object whose member `field` is read by
// `read_field`; its other members are ignored.
template <class ReadField>
Result<CommandBody, json::Error> read_record(const Payload& payload, std::string_view expectation,
                                             std::string_view field, ReadField read_field) {
  if (!payload) return fail(json::Error::missing_field(kPayloadKey));
  if (!payload->is_object()) {
    return fail(json::Error::invalid_type(json::describe(*payload), expectation));
  }
  std::optional<CommandBody> body;
  for (const json::BufferedMember& member : payload->members()) {
    if (member.key != field) continue;
    if (body) return fail(json::Error::duplicate_field(field));
    Result<CommandBody, json::Error> read = read_field(member.value);
    if (!read) return fail(std::move(read).error());
    body = std::move(read).value();
  }
  if (!body) return fail(json::Error::missing_field(field));
  return std::move(*body);
}

// The body of `type` from its "payload".
Result<CommandBody, json::Error> read_payload(CommandType type, const Payload& payload) {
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
  // The first "type", the first "payload", and the key of the first repeat of
  // either; what follows a repeat is not looked at.
  std::optional<json::BufferedValue> type;
  Payload payload;
  std::string_view repeat;
  for (const json::BufferedMember& member : rest.members()) {
    std::optional<json::BufferedValue>* slot = member.key == kTypeKey      ? &type
                                               : member.key == kPayloadKey ? &payload
                                                                           : nullptr;
    if (slot == nullptr) continue;
    if (*slot) {
      repeat = member.key;
      break;
    }
    *slot = member.value;
  }
  // A repeat before any "type" is of "payload".
  if (!type && !repeat.empty()) return fail(json::Error::duplicate_field(kPayloadKey));
  if (!type) return fail(json::Error::missing_field(kTypeKey));
  auto index = json::read_choice(*type, kTypeNames);
  if (!index) return fail(std::move(index).error());
  // A repeat before any "payload" is of "type", found once the first is read.
  if (!payload && !repeat.empty()) return fail(json::Error::duplicate_field(kTypeKey));
  if (repeat.empty()) return read_payload(kTypes[*index], payload);
  // A repeat after both is found once the body has been read.
  auto body = read_payload(kTypes[*index], payload);
  if (!body) return body;
  return fail(json::Error::duplicate_field(repeat));
}

}  // namespace kelvarine
