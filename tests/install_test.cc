// The project as a user installs it: `cmake --install` of this build tree
// into a fresh prefix, which is then moved elsewhere, and each program run
// from the moved prefix's bin/ with no setting at all. The helper lists the
// installed plug-in's virtual microphone, the sink plays into it (and every
// library and plug-in it has loaded comes from the prefix), and the engine
// answers "hello".
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/subprocess.h"

namespace {

namespace fs = std::filesystem;
using kd::testing::ProcessOptions;
using kd::testing::ProcessResult;
using kd::testing::RunProcess;
using kd::testing::Subprocess;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class InstalledPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string scratch = (fs::temp_directory_path() / "kd-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    scratch_ = scratch;
    ProcessOptions install;
    install.args = {"--install", BUILD_DIR, "--prefix", (scratch_ / "installed").string()};
    const ProcessResult installed = RunProcess(CMAKE_COMMAND_PATH, "", install);
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    // Moved after installing: nothing may lead back to where it was put, nor
    // to the build tree.
    prefix_ = scratch_ / "moved";
    fs::rename(scratch_ / "installed", prefix_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  std::string program(const std::string& name) const { return (prefix_ / BIN_DIR / name).string(); }

  // The programs' environment, without any setting of the simulated system.
  ProcessOptions plainOptions() const {
    ProcessOptions options;
    for (const char* name : {"DORTALUNE_SIM_PLUGIN_DIR", "DORTALUNE_SIM_RECORD_FILE",
                             "DORTALUNE_SIM_TOOLBOX_FAULTS", "DORTALUNE_SIM_OUTPUT_UNIT_PACING",
                             "LD_LIBRARY_PATH"}) {
      options.env[name] = std::nullopt;
    }
    return options;
  }

  fs::path scratch_;
  fs::path prefix_;
};

TEST_F(InstalledPrograms, HelperListsTheInstalledVirtualMic) {
  const ProcessResult listed = RunProcess(program("dortalune-helper"), "", plainOptions());
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_NE(listed.out.find("\"Kelvarine Virtual Mic\""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"com.dortalune.audio.virtualmic\""), std::string::npos);
}

TEST_F(InstalledPrograms, SinkPlaysIntoTheInstalledPlugin) {
  const fs::path recording = scratch_ / "mic.f32";
  ProcessOptions options = plainOptions();
  options.env["DORTALUNE_SIM_RECORD_FILE"] = recording.string();
  Subprocess sink(program("dortalune-native-sink"), options);
  ASSERT_EQ(sink.ReadStdoutLine(), "READY com.dortalune.audio.virtualmic\n");

  // The shared libraries and the plug-in module the running sink has loaded.
  const std::string maps = fileText("/proc/" + std::to_string(sink.pid()) + "/maps");
  std::vector<std::string> project_files;
  std::istringstream lines(maps);
  for (std::string line; std::getline(lines, line);) {
    const size_t path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string file = line.substr(path);
    if (file.find("CoreFoundation") != std::string::npos ||
        file.find("DortaluneAudio") != std::string::npos) {
      project_files.push_back(file);
    }
  }
  const std::string plugin = (prefix_ / PLUGIN_DIR / "DortaluneAudio.so").string();
  EXPECT_NE(std::find(project_files.begin(), project_files.end(), plugin), project_files.end())
      << maps;
  for (const std::string& file : project_files) {
    EXPECT_EQ(file.rfind(prefix_.string() + "/", 0), 0u) << file << " is outside the prefix";
  }

  // One packet of 960 frames of a constant comes back out of the microphone.
  std::string packet(4, '\0');
  const std::uint32_t frames = 960;
  for (size_t i = 0; i < 4; ++i) packet[i] = static_cast<char>(frames >> (8 * i));
  const float sample = 0.25f;
  for (std::uint32_t i = 0; i < frames; ++i) {
    packet.append(reinterpret_cast<const char*>(&sample), sizeof sample);
  }
  ASSERT_TRUE(sink.Write(packet));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  size_t heard = 0;
  while (heard < frames && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string bytes = fileText(recording);
    heard = 0;
    for (size_t at = 0; at + sizeof(float) <= bytes.size(); at += sizeof(float)) {
      float got = 0.0f;
      std::memcpy(&got, bytes.data() + at, sizeof got);
      if (got == sample) ++heard;
    }
  }
  EXPECT_EQ(heard, frames);
  const ProcessResult finished = sink.Finish();
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_EQ(finished.err, "");
}

TEST_F(InstalledPrograms, EngineAnswersHello) {
  const std::string token(32, 'k');
  const std::string hello = R"({"protocolVersion":1,"requestId":"h","generation":0,)"
                            R"("type":"hello","payload":{"token":")" +
                            token + R"("}})";
  std::string input(4, '\0');
  for (size_t i = 0; i < 4; ++i) input[i] = static_cast<char>(hello.size() >> (8 * (3 - i)));
  input += hello;
  ProcessOptions options = plainOptions();
  options.env["KELVARINE_ENGINE_TOKEN"] = token;
  const ProcessResult answered = RunProcess(program("kelvarine-engine"), input, options);
  EXPECT_EQ(answered.exit_code, 0);
  EXPECT_EQ(answered.err, "");
  EXPECT_NE(answered.out.find(R"("type":"ready")"), std::string::npos) << answered.out;
}

}  // namespace
