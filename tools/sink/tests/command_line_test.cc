/*
 * Runs deviceUIDFromArguments over a table of argument lists, with "default.uid" as the fallback,
 * and expects either a UID or nullopt for a rejected line. The rows fix that the last pair wins,
 * that the flag's value is taken even when it looks like a flag, and that one stray argument
 * rejects the whole line.
 */
#include "sink/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dortalune {
namespace {

struct ArgumentsCase {
  std::vector<const char*> arguments;
  std::optional<std::string> uid;
};

TEST(CommandLineTest, Pairs) {
  const std::vector<ArgumentsCase> cases = {
      {{}, "default.uid"},
      {{"--device-uid", "A"}, "A"},
      {{"--device-uid", "A", "--device-uid", "B"}, "B"},
      {{"--device-uid", "--device-uid"}, "--device-uid"},
      {{"--device-uid", ""}, ""},
      {{"--device-uid", "--other"}, "--other"},
      {{"--device-uid"}, std::nullopt},
      {{"A"}, std::nullopt},
      {{"--device-uid", "A", "--device-uid"}, std::nullopt},
      {{"--device-uid", "A", "B"}, std::nullopt},
      {{"--device-uid=A"}, std::nullopt},
      {{"--DEVICE-UID", "A"}, std::nullopt},
      {{"--device", "A"}, std::nullopt},
      {{"-h"}, std::nullopt},
      {{""}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The failure message checks for an empty list first, because arguments[0] would not exist
    // there.
    EXPECT_EQ(deviceUIDFromArguments(c.arguments, "default.uid"), c.uid)
        << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
}

}  // namespace
}  // namespace dortalune
