/*
 * Pins the exact message of SinkError for each factory function used here and for each listed
 * SinkOperation. The program tests expect the same texts on standard error behind an "ERROR "
 * prefix, so a change of wording has to be made in both places.
 */
#include "sink/sink_error.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace dortalune {
namespace {

struct DisplayCase {
  SinkError error;
  std::string text;
};

// The device UID goes into the message byte for byte: an empty one leaves the trailing space, and
// quotes, UTF-8 bytes and a newline are not escaped. The status is printed as a signed decimal
// over the full 32-bit range, and 0 is printed like any other value.
TEST(SinkErrorTest, DisplayTexts) {
  const std::vector<DisplayCase> cases = {
      {SinkError::deviceNotFound("com.example.none"),
       "CoreAudio device not found: com.example.none"},
      {SinkError::deviceNotFound(""), "CoreAudio device not found: "},
      {SinkError::deviceNotFound("\"quoted\" \xC3\xA9\n"),
       "CoreAudio device not found: \"quoted\" \xC3\xA9\n"},
      {SinkError::coreAudio(-1, SinkOperation::readDeviceListSize),
       "Reading CoreAudio device list size failed with CoreAudio status -1."},
      {SinkError::coreAudio(0, SinkOperation::createUnit),
       "Creating CoreAudio output unit failed with CoreAudio status 0."},
      {SinkError::coreAudio(INT32_MIN, SinkOperation::startUnit),
       "Starting output unit failed with CoreAudio status -2147483648."},
      {SinkError::coreAudio(INT32_MAX, SinkOperation::readDeviceList),
       "Reading CoreAudio device list failed with CoreAudio status 2147483647."},
      {SinkError::outputUnitUnavailable(), "AVAudioEngine did not expose an output audio unit."},
      {SinkError::invalidArguments(),
       "Usage: dortalune-native-sink [--device-uid com.dortalune.audio.virtualmic]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.errorDescription(), c.text);
  }
}

// The status stays at -50 so that only the operation's text varies. That text starts the sentence
// and the fixed ending follows, as in "Starting output unit failed with CoreAudio status -50."
TEST(SinkErrorTest, OperationTextsInSetUpOrder) {
  const std::vector<std::pair<SinkOperation, std::string>> cases = {
      {SinkOperation::createUnit, "Creating CoreAudio output unit"},
      {SinkOperation::enableOutput, "Enabling output"},
      {SinkOperation::disableInput, "Disabling input"},
      {SinkOperation::readDeviceListSize, "Reading CoreAudio device list size"},
      {SinkOperation::readDeviceList, "Reading CoreAudio device list"},
      {SinkOperation::selectDevice, "Selecting Kelvarine Virtual Mic output"},
      {SinkOperation::setStreamFormat, "Setting output stream format"},
      {SinkOperation::installRenderCallback, "Installing output render callback"},
      {SinkOperation::initializeUnit, "Initializing output unit"},
      {SinkOperation::startUnit, "Starting output unit"},
  };
  for (const auto& [operation, text] : cases) {
    EXPECT_EQ(SinkError::coreAudio(-50, operation).errorDescription(),
              text + " failed with CoreAudio status -50.");
  }
}

}  // namespace
}  // namespace dortalune
