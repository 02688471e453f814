/*
 * Checks how the graph's three enumerations are read from JSON and by name, and which position and
 * name their values report. A table row is parsed, handed to one reader by a lambda, and flattened
 * by outcome into a single string, so that values, an absent effect and errors are compared in the
 * same way. The comparison is exact: a changed message, or a changed order of the choices listed
 * in it, fails the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/enumerations.h"
#include "graph_test_support.h"

namespace kelvarine::graph {
namespace {

using test_support::parse;

// Binding a reference does not read the string, so this does not depend on which global is
// initialised first; the text is read when a test body runs.
const std::string& kNodeKinds = test_support::kNodeKindChoices;
// The choices stand in position order: `polarity` is the last of eleven, which matches its
// position 10 below.
const std::string kEffects =
    "expected one of `autoMic`, `gain`, `highPass`, `eq`, `deEsser`, `compressor`, `limiter`, "
    "`gate`, `speechEnhancer`, `delay`, `polarity`";
// A list of two choices is worded with "or", without the "one of" that longer lists carry.
const std::string kLayouts = "expected `mono` or `stereo`";

struct Case {
  std::string json;
  std::string result;  // the value's name, "none" for an absent effect, or the error
};

// The expectation does not stop the loop, so one run reports all failing rows, with the JSON text
// to tell them apart.
template <class Read>
void check(const std::vector<Case>& cases, Read read) {
  for (const Case& c : cases) EXPECT_EQ(read(parse(c.json)), c.result) << c.json;
}

template <class T>
std::string outcome(const Result<T, json::Error>& result) {
  if (!result) return result.error().display();
  // The choice must be made at compile time, because an optional has no name() and the other
  // branch would not compile for it. An effect read from JSON is optional, since null stands for
  // no effect.
  if constexpr (std::is_same_v<T, std::optional<EffectKind>>) {
    // The first dereference reaches the optional and the second the effect in it.
    return *result ? std::string((*result)->name()) : "none";
  } else {
    return std::string(result->name());
  }
}

TEST(GraphEnumerations, PositionsAndNames) {
  // The two iterators come from separate calls of names(), so both calls must refer to the same
  // sequence.
  const std::vector<std::string_view> kinds(NodeKind::names().begin(), NodeKind::names().end());
  EXPECT_EQ(kinds,
            (std::vector<std::string_view>{"physicalInput", "applicationInput", "systemAudioInput",
                                           "fileInput", "mixBus", "monitorBus", "effect",
                                           "recorder", "virtualEndpoint", "physicalOutput"}));
  // Positions count from zero in the order of names(): physicalOutput is the tenth name, so its
  // position is 9.
  EXPECT_EQ(NodeKind(NodeKind::physicalOutput).position(), 9u);
  EXPECT_EQ(NodeKind(NodeKind::mixBus).position(), 4u);
  EXPECT_EQ(EffectKind::names().size(), 11u);
  EXPECT_EQ(EffectKind(EffectKind::polarity).position(), 10u);
  EXPECT_EQ(EffectKind(EffectKind::eq).name(), "eq");
  EXPECT_EQ(ChannelLayout(ChannelLayout::stereo).position(), 1u);
  EXPECT_EQ(ChannelLayout(ChannelLayout::mono).name(), "mono");
}

// A kind is a bare string or a map with one key whose value is null. The name is checked before
// the value, so {"bogus": 5} reports the unknown name and not the 5. Repeating a key still leaves
// one key, so the doubled mixBus is accepted, while two different keys are refused. Names match
// exactly, with case and spaces counting, and an escape is decoded before the name is put into the
// message.
TEST(GraphEnumerations, NodeKindFromJson) {
  check(
      {
          {R"("mixBus")", "mixBus"},
          {R"({"mixBus": null})", "mixBus"},
          {R"("physicalOutput")", "physicalOutput"},
          {R"({"mixBus": {}})", "invalid type: map, expected unit"},
          {R"({"mixBus": 0})", "invalid type: integer `0`, expected unit"},
          {R"({"mixBus": []})", "invalid type: sequence, expected unit"},
          {R"({"mixBus": false})", "invalid type: boolean `false`, expected unit"},
          {R"({"mixBus": ""})", R"(invalid type: string "", expected unit)"},
          {R"({})", "invalid value: map, expected map with a single key"},
          {R"({"mixBus": null, "effect": null})",
           "invalid value: map, expected map with a single key"},
          {R"({"mixBus": null, "mixBus": null})", "mixBus"},
          {R"({"bogus": 5})", "unknown variant `bogus`, " + kNodeKinds},
          {R"("MixBus")", "unknown variant `MixBus`, " + kNodeKinds},
          {R"(" mixBus")", "unknown variant ` mixBus`, " + kNodeKinds},
          {R"("mixbus")", "unknown variant `mixbus`, " + kNodeKinds},
          {R"("mix\u0060Bus\n")", "unknown variant `mix`Bus\n`, " + kNodeKinds},
          {"4", "invalid type: integer `4`, expected string or map"},
          {"null", "invalid type: null, expected string or map"},
          {R"(["mixBus"])", "invalid type: sequence, expected string or map"},
          {"-2.5", "invalid type: floating point `-2.5`, expected string or map"},
      },
      [](json::JsonValue v) { return outcome(NodeKind::from_json(std::move(v))); });
}

// Null is a valid answer here, unlike for the other two enumerations. With a repeated key the last
// value counts: 1 then null reads as gain, null then 1 fails on the 1. The number of keys is
// checked before any name, so the unknown `nope` beside `gain` is reported as a map fault.
TEST(GraphEnumerations, EffectKindFromJson) {
  check(
      {
          {"null", "none"},
          {R"("gain")", "gain"},
          {R"({"gain": null})", "gain"},
          {R"("polarity")", "polarity"},
          {R"("")", "unknown variant ``, " + kEffects},
          {"true", "invalid type: boolean `true`, expected string or map"},
          {R"({"gain": 1, "gain": null})", "gain"},
          {R"({"gain": null, "gain": 1})", "invalid type: integer `1`, expected unit"},
          {R"({"nope": null, "gain": null})", "invalid value: map, expected map with a single key"},
      },
      [](json::JsonValue v) { return outcome(EffectKind::from_json(std::move(v))); });
}

// Null is an error for a layout; it does not stand for a default.
TEST(GraphEnumerations, ChannelLayoutFromJson) {
  check(
      {
          {R"("mono")", "mono"},
          {R"({"stereo": null})", "stereo"},
          {"null", "invalid type: null, expected string or map"},
          {R"("Stereo")", "unknown variant `Stereo`, " + kLayouts},
          {R"({"surround": []})", "unknown variant `surround`, " + kLayouts},
      },
      [](json::JsonValue v) { return outcome(ChannelLayout::from_json(std::move(v))); });
}

// A null pointer means that no value came with the name, as in the bare string form, and is
// accepted just like a JSON null.
TEST(GraphEnumerations, FromNameChecksTheNameThenTheValue) {
  const json::JsonValue null_value;
  const json::JsonValue zero = json::JsonValue::from_unsigned(0);
  EXPECT_EQ(outcome(NodeKind::from_name("recorder", nullptr)), "recorder");
  EXPECT_EQ(outcome(NodeKind::from_name("recorder", &null_value)), "recorder");
  EXPECT_EQ(outcome(NodeKind::from_name("recorder", &zero)),
            "invalid type: integer `0`, expected unit");
  // Both the name and the value are wrong here, and the name is the one reported.
  EXPECT_EQ(outcome(EffectKind::from_name("Gain", &zero)), "unknown variant `Gain`, " + kEffects);
  EXPECT_EQ(outcome(ChannelLayout::from_name("stereo", nullptr)), "stereo");
}

}  // namespace
}  // namespace kelvarine::graph
