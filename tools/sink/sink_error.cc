/*
 * Builds the sink's errors and turns them into display text. Each factory fills all four fields,
 * using fixed fillers for those its case does not need, and errorDescription picks the wording by
 * case, asking operationText for the step's name only when a CoreAudio call failed.
 */
#include "sink/sink_error.h"

#include <utility>

namespace dortalune {

std::string_view operationText(SinkOperation operation) {
  switch (operation) {
    case SinkOperation::createUnit:
      return "Creating CoreAudio output unit";
    case SinkOperation::enableOutput:
      return "Enabling output";
    case SinkOperation::disableInput:
      return "Disabling input";
    case SinkOperation::readDeviceListSize:
      return "Reading CoreAudio device list size";
    case SinkOperation::readDeviceList:
      return "Reading CoreAudio device list";
    case SinkOperation::selectDevice:
      return "Selecting Kelvarine Virtual Mic output";
    case SinkOperation::setStreamFormat:
      return "Setting output stream format";
    case SinkOperation::installRenderCallback:
      return "Installing output render callback";
    case SinkOperation::initializeUnit:
      return "Initializing output unit";
    case SinkOperation::startUnit:
      return "Starting output unit";
  }
  // Reached only by a value that matches no enumerator. With no default label above, a compiler
  // can still warn when a new enumerator lacks its text.
  return "CoreAudio operation";
}

SinkError SinkError::deviceNotFound(std::string uid) {
  return SinkError(Case::deviceNotFound, std::move(uid), 0, SinkOperation::createUnit);
}

SinkError SinkError::coreAudio(OSStatus status, SinkOperation operation) {
  return SinkError(Case::coreAudio, {}, status, operation);
}

SinkError SinkError::outputUnitUnavailable() {
  // The fillers are the same at every call, so two errors of this case compare equal under the
  // defaulted operator==.
  return SinkError(Case::outputUnitUnavailable, {}, 0, SinkOperation::createUnit);
}

SinkError SinkError::invalidArguments() {
  return SinkError(Case::invalidArguments, {}, 0, SinkOperation::createUnit);
}

std::string SinkError::errorDescription() const {
  switch (case_) {
    case Case::deviceNotFound:
      return "CoreAudio device not found: " + uid_;
    case Case::coreAudio: {
      // The status is printed as a signed decimal: startUnit with status 5 reads "Starting output
      // unit failed with CoreAudio status 5."
      std::string text(operationText(operation_));
      text += " failed with CoreAudio status ";
      text += std::to_string(status_);
      text += '.';
      return text;
    }
    case Case::outputUnitUnavailable:
      return "AVAudioEngine did not expose an output audio unit.";
    case Case::invalidArguments:
      return "Usage: dortalune-native-sink [--device-uid com.dortalune.audio.virtualmic]";
  }
  return "Unknown sink error.";
}

}  // namespace dortalune
