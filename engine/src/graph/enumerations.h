// The three closed enumerations of the graph document: what a node is
// (`NodeKind`), which effect an effect node applies (`EffectKind`), and a
// node's channel layout (`ChannelLayout`).
//
// Each value's number is its position in its list, and each has one wire
// name, compared byte for byte. The positions of `NodeKind` decide which
// implicit ports a node has: every kind up to and including `effect` has the
// implicit output "out", `mixBus` and every kind after it the implicit input
// "in", and only `virtualEndpoint` may not start an edge.
//
// Readers: `from_json` takes a text (the name) or an object of exactly one
// member (the name as key, an accompanying value that must be null), and
// checks, in this order, the member count, the name and the accompanying
// value; `from_name` does the last two. Each failure is one reading error
// without a position. `EffectKind::from_json` gives no effect for null.
#ifndef KELVARINE_GRAPH_ENUMERATIONS_H_
#define KELVARINE_GRAPH_ENUMERATIONS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "json/error.h"
#include "json/json_value.h"
#include "result.h"

namespace kelvarine::graph {

class NodeKind {
 public:
  enum Value : std::uint8_t {
    physicalInput,
    applicationInput,
    systemAudioInput,
    fileInput,
    mixBus,
    monitorBus,
    effect,
    recorder,
    virtualEndpoint,
    physicalOutput,
  };

  constexpr NodeKind(Value value) : value_(value) {}  // NOLINT: implicit by design

  constexpr Value value() const { return value_; }
  constexpr std::size_t position() const { return value_; }
  std::string_view name() const { return names()[value_]; }
  // The wire names, in position order.
  static std::span<const std::string_view> names();

  constexpr bool may_start_edge() const { return value_ != virtualEndpoint; }
  // Whether the node has the port "out" while it declares no output port.
  constexpr bool has_implicit_output() const { return value_ <= effect; }
  // Whether the node has the port "in" while it declares no input port.
  constexpr bool has_implicit_input() const { return value_ >= mixBus; }

  static Result<NodeKind, json::Error> from_json(const json::JsonValue& value);
  // `accompanying` is null when the name came as a text.
  static Result<NodeKind, json::Error> from_name(std::string_view name,
                                                 const json::JsonValue* accompanying);

  friend constexpr bool operator==(NodeKind, NodeKind) = default;

 private:
  Value value_;
};

class EffectKind {
 public:
  enum Value : std::uint8_t {
    autoMic,
    gain,
    highPass,
    eq,
    deEsser,
    compressor,
    limiter,
    gate,
    speechEnhancer,
    delay,
    polarity,
  };

  constexpr EffectKind(Value value) : value_(value) {}  // NOLINT: implicit by design

  constexpr Value value() const { return value_; }
  constexpr std::size_t position() const { return value_; }
  std::string_view name() const { return names()[value_]; }
  static std::span<const std::string_view> names();

  static Result<std::optional<EffectKind>, json::Error> from_json(const json::JsonValue& value);
  // `accompanying` is null when the name came as a text.
  static Result<EffectKind, json::Error> from_name(std::string_view name,
                                                   const json::JsonValue* accompanying);

  friend constexpr bool operator==(EffectKind, EffectKind) = default;

 private:
  Value value_;
};

class ChannelLayout {
 public:
  enum Value : std::uint8_t {
    mono,
    stereo,
  };

  constexpr ChannelLayout(Value value) : value_(value) {}  // NOLINT: implicit by design

  constexpr Value value() const { return value_; }
  constexpr std::size_t position() const { return value_; }
  std::string_view name() const { return names()[value_]; }
  static std::span<const std::string_view> names();

  static Result<ChannelLayout, json::Error> from_json(const json::JsonValue& value);
  // `accompanying` is null when the name came as a text.
  static Result<ChannelLayout, json::Error> from_name(std::string_view name,
                                                      const json::JsonValue* accompanying);

  friend constexpr bool operator==(ChannelLayout, ChannelLayout) = default;

 private:
  Value value_;
};

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_ENUMERATIONS_H_
