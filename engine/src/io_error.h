// The I/O error with which the engine ends: a kind and an inner error.
//
// The inner error is one of: a message of the engine's own (a custom error),
// a `FrameError` (a control frame that could not be read, or a response too
// large to write), or the errno of a failed system call.
//
// Debug forms, as the engine's standard-error line shows them:
//   Custom { kind: PermissionDenied, error: "missing private engine token" }
//   Custom { kind: InvalidData, error: InvalidJson(Error("...", line: 1, column: 0)) }
//   Os { code: 32, kind: BrokenPipe, message: "Broken pipe" }
//   Error { kind: WriteZero, message: "failed to write whole buffer" }
#ifndef KELVARINE_IO_ERROR_H_
#define KELVARINE_IO_ERROR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "frame_error.h"

namespace kelvarine {

enum class IoErrorKind : std::uint8_t {
  kNotFound,
  kPermissionDenied,
  kConnectionRefused,
  kConnectionReset,
  kHostUnreachable,
  kNetworkUnreachable,
  kConnectionAborted,
  kNotConnected,
  kAddrInUse,
  kAddrNotAvailable,
  kNetworkDown,
  kBrokenPipe,
  kAlreadyExists,
  kWouldBlock,
  kNotADirectory,
  kIsADirectory,
  kDirectoryNotEmpty,
  kReadOnlyFilesystem,
  kFilesystemLoop,
  kStaleNetworkFileHandle,
  kInvalidInput,
  kInvalidData,
  kTimedOut,
  kWriteZero,
  kStorageFull,
  kNotSeekable,
  kFilesystemQuotaExceeded,
  kFileTooLarge,
  kResourceBusy,
  kExecutableFileBusy,
  kDeadlock,
  kCrossesDevices,
  kTooManyLinks,
  kInvalidFilename,
  kArgumentListTooLong,
  kInterrupted,
  kUnsupported,
  kUnexpectedEof,
  kOutOfMemory,
  kOther,
  kUncategorized,
};

// The kind's name as debug forms show it, e.g. "InvalidData".
std::string_view io_error_kind_name(IoErrorKind kind);
// The kind of a failed system call's errno value.
IoErrorKind io_error_kind_of_errno(int code);

class IoError {
 public:
  static IoError custom(IoErrorKind kind, std::string message);
  static IoError custom(IoErrorKind kind, protocol::FrameError error);
  // A failed system call; the kind follows from `code`.
  static IoError os(int code);
  // A fixed failure of an I/O helper, such as a write that accepted no bytes.
  static IoError simple(IoErrorKind kind, std::string message);

  IoErrorKind kind() const { return kind_; }
  // The errno value of an OS error.
  std::optional<int> os_code() const;
  // The inner frame error, when there is one.
  const protocol::FrameError* frame_error() const;

  std::string display() const;
  std::string debug() const;

 private:
  struct Custom {
    std::string message;
  };
  struct Simple {
    std::string message;
  };
  struct Os {
    int code;
  };
  using Inner = std::variant<Custom, protocol::FrameError, Os, Simple>;
  IoError(IoErrorKind kind, Inner inner) : kind_(kind), inner_(std::move(inner)) {}

  IoErrorKind kind_;
  Inner inner_;
};

}  // namespace kelvarine

#endif  // KELVARINE_IO_ERROR_H_
