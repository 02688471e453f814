// Why the sink program cannot run: the error of setting up the sink and of a
// bad command line, with the display text that the program prints after
// "ERROR ".
#ifndef DORTALUNE_SINK_SINK_ERROR_H_
#define DORTALUNE_SINK_SINK_ERROR_H_

#include <CoreFoundation/CFBase.h>

#include <string>
#include <string_view>

namespace dortalune {

// The set-up steps whose CoreAudio status can fail the sink, in the order in
// which setting up reaches them.
enum class SinkOperation {
  createUnit,
  enableOutput,
  disableInput,
  readDeviceListSize,
  readDeviceList,
  selectDevice,
  setStreamFormat,
  installRenderCallback,
  initializeUnit,
  startUnit,
};

// The operation's text as it appears in a CoreAudio error.
std::string_view operationText(SinkOperation operation);

class SinkError {
 public:
  enum class Case { deviceNotFound, coreAudio, outputUnitUnavailable, invalidArguments };

  // No device has `uid`.
  static SinkError deviceNotFound(std::string uid);
  // `operation` failed with CoreAudio `status`.
  static SinkError coreAudio(OSStatus status, SinkOperation operation);
  // The system offers no HAL output unit.
  static SinkError outputUnitUnavailable();
  // The command line is not made of "--device-uid" pairs.
  static SinkError invalidArguments();

  Case kind() const { return case_; }
  // The UID of `deviceNotFound`; empty for the other cases.
  const std::string& uid() const { return uid_; }
  // Status and operation of `coreAudio`; 0 and `createUnit` for the others.
  OSStatus status() const { return status_; }
  SinkOperation operation() const { return operation_; }

  // The display text, never empty; payload texts are inserted unchanged.
  std::string errorDescription() const;

  friend bool operator==(const SinkError&, const SinkError&) = default;

 private:
  SinkError(Case c, std::string uid, OSStatus status, SinkOperation operation)
      : case_(c), uid_(std::move(uid)), status_(status), operation_(operation) {}

  Case case_;
  std::string uid_;
  OSStatus status_;
  SinkOperation operation_;
};

}  // namespace dortalune

#endif  // DORTALUNE_SINK_SINK_ERROR_H_
