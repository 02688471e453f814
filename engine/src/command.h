// The engine's inbound messages: a `Command` is the envelope of one control
// frame (protocol version, request id, generation) and its `CommandBody`,
// the thing asked for.
//
// `CommandBody::read` reads a body from the members of a command object other
// than the envelope's, given as an object of those members in the order of
// the text: only "type" and "payload" matter, in either order; every other
// member is ignored. The tag is
// always read before the payload. Reading never attaches a position to its
// error; the frame reader does that.
#ifndef KELVARINE_COMMAND_H_
#define KELVARINE_COMMAND_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine_mode.h"
#include "json/buffered_value.h"
#include "json/error.h"
#include "json/json_value.h"
#include "result.h"

namespace kelvarine {

class CommandBody {
 public:
  struct Hello {
    std::string token;  // as decoded, any length
    bool operator==(const Hello&) const = default;
  };
  struct ConfigureGraph {
    json::JsonValue graph;  // any value; checked later by the graph reader
    bool operator==(const ConfigureGraph&) const = default;
  };
  struct Start {
    EngineMode mode;
    bool operator==(const Start&) const = default;
  };
  struct Stop {
    bool operator==(const Stop&) const = default;
  };
  struct GetSnapshot {
    bool operator==(const GetSnapshot&) const = default;
  };
  struct Shutdown {
    bool operator==(const Shutdown&) const = default;
  };
  using Variant = std::variant<Hello, ConfigureGraph, Start, Stop, GetSnapshot, Shutdown>;

  CommandBody() = default;
  CommandBody(Variant value) : value_(std::move(value)) {}
  template <class T, class = std::enable_if_t<std::is_constructible_v<Variant, T&&> &&
                                              !std::is_same_v<std::decay_t<T>, CommandBody> &&
                                              !std::is_same_v<std::decay_t<T>, Variant>>>
  CommandBody(T&& variant) : value_(std::forward<T>(variant)) {}

  std::size_t index() const { return value_.index(); }
  const Variant& value() const { return value_; }
  Variant& value() { return value_; }

  // The "type" names are "hello", "configureGraph", "start", "stop",
  // "getSnapshot" and "shutdown".
  static Result<CommandBody, json::Error> read(const json::BufferedValue& rest);

  bool operator==(const CommandBody&) const = default;

 private:
  Variant value_;
};

struct Command {
  std::uint32_t protocolVersion = 0;
  std::string requestId;
  std::uint64_t generation = 0;
  CommandBody body;
  bool operator==(const Command&) const = default;
};

}  // namespace kelvarine

#endif  // KELVARINE_COMMAND_H_
