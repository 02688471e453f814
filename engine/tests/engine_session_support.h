// Helpers shared by the tests that run the built kelvarine-engine: command
// frames as a host writes them, the response frames it reads back, and the
// fixed answers the engine gives.
#ifndef KELVARINE_TESTS_ENGINE_SESSION_SUPPORT_H_
#define KELVARINE_TESTS_ENGINE_SESSION_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/subprocess.h"

namespace kelvarine::engine_test {

inline const std::string kToken = "engine-test-token-0123456789abcdef";  // 34 bytes

// `json` behind its 4-byte big-endian length.
inline std::string frame(const std::string& json) {
  const auto n = static_cast<std::uint32_t>(json.size());
  std::string out{static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF),
                  static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
  return out + json;
}

// A command frame; `rest` holds its "type" and "payload" members.
inline std::string command(const std::string& id, std::uint64_t generation,
                           const std::string& rest) {
  return frame(R"({"protocolVersion":1,"requestId":")" + id + R"(","generation":)" +
               std::to_string(generation) + "," + rest + "}");
}

inline std::string hello(const std::string& token, const std::string& id = "h",
                         std::uint64_t generation = 0) {
  return command(id, generation, R"("type":"hello","payload":{"token":")" + token + R"("})");
}
inline std::string simple(const std::string& type, const std::string& id = "c",
                          std::uint64_t generation = 0) {
  return command(id, generation, R"("type":")" + type + R"(")");
}
inline std::string start(const std::string& mode, const std::string& id = "c") {
  return command(id, 0, R"("type":"start","payload":{"mode":")" + mode + R"("})");
}
inline std::string configure(const std::string& graph, std::uint64_t generation,
                             const std::string& id = "g") {
  return command(id, generation, R"("type":"configureGraph","payload":{"graph":)" + graph + "}");
}

// The JSON texts of the response frames in `out`; a trailing partial frame
// is returned whole so that a test sees it.
inline std::vector<std::string> responses(const std::string& out) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (out.size() - at >= 4) {
    const auto* h = reinterpret_cast<const unsigned char*>(out.data() + at);
    const std::size_t n = (std::size_t{h[0]} << 24) | (std::size_t{h[1]} << 16) |
                          (std::size_t{h[2]} << 8) | std::size_t{h[3]};
    texts.push_back(out.substr(at + 4, n));
    at += 4 + n;
  }
  if (at < out.size()) texts.push_back("<partial frame>" + out.substr(at));
  return texts;
}

// A response's JSON text; `rest` is what follows "type":.
inline std::string response(const std::string& id, std::uint64_t generation,
                            const std::string& rest) {
  return R"({"protocolVersion":1,"requestId":")" + id + R"(","generation":)" +
         std::to_string(generation) + R"(,"type":)" + rest + "}";
}

inline const std::string kReady =
    R"("ready","payload":{"capabilities":{"shadow":true,"nativeCapture":false,)"
    R"("nativeOutput":false,"maxInputs":8,"maxPublishedEndpoints":4}})";

// A "fault" answer of "invalid-graph"; `message` as written inside its JSON
// string.
inline std::string invalid_graph(const std::string& message) {
  return R"("fault","payload":{"code":"invalid-graph","message":")" + message +
         R"(","recoverable":true})";
}

// Names each parameterised case after its `name` field.
struct CaseNamer {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};
inline constexpr CaseNamer CaseName;

inline kd::testing::ProcessOptions with_token(std::optional<std::string> token) {
  kd::testing::ProcessOptions options;
  options.env["KELVARINE_ENGINE_TOKEN"] = std::move(token);
  return options;
}

inline kd::testing::ProcessResult run_engine(const std::string& input,
                                             std::optional<std::string> token = kToken) {
  return kd::testing::RunProcess(ENGINE_BIN, input, with_token(std::move(token)));
}

// Says hello to a started engine and reads its "ready" answer; use it
// inside ASSERT_NO_FATAL_FAILURE.
inline void greet(kd::testing::Subprocess& engine) {
  ASSERT_TRUE(engine.Write(hello(kToken)));
  const std::string ready = frame(response("h", 0, kReady));
  ASSERT_EQ(engine.ReadStdout(ready.size()), ready);
}

// Runs the engine through the shell with `redirect` applied to its streams
// before it starts (for example "2>&-" to start it with standard error
// closed).
inline kd::testing::ProcessResult run_engine_redirected(const std::string& redirect,
                                                        const std::string& input) {
  kd::testing::ProcessOptions options = with_token(kToken);
  options.args = {"-c", "exec \"$0\" " + redirect, ENGINE_BIN};
  return kd::testing::RunProcess("/bin/sh", input, options);
}

}  // namespace kelvarine::engine_test

#endif  // KELVARINE_TESTS_ENGINE_SESSION_SUPPORT_H_
