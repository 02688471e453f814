/*
 * Builds the engine's I/O errors and renders them as text. Each factory stores one alternative of
 * the inner variant beside a kind; the caller chooses that kind, except for a failed system call,
 * whose kind is looked up from its errno value. The accessors and both text forms branch on the
 * alternative held, not on the kind, so two errors of one kind can print differently. An OS error
 * keeps only its number, and its message is fetched each time it is printed.
 */
#include "io_error.h"

#include <cerrno>
#include <cstring>

#include "json/describe.h"

namespace kelvarine {

// The switch has no default, so a compiler that warns about unhandled enumerators points at a kind
// added without a name here.
std::string_view io_error_kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::kNotFound:
      return "NotFound";
    case IoErrorKind::kPermissionDenied:
      return "PermissionDenied";
    case IoErrorKind::kConnectionRefused:
      return "ConnectionRefused";
    case IoErrorKind::kConnectionReset:
      return "ConnectionReset";
    case IoErrorKind::kHostUnreachable:
      return "HostUnreachable";
    case IoErrorKind::kNetworkUnreachable:
      return "NetworkUnreachable";
    case IoErrorKind::kConnectionAborted:
      return "ConnectionAborted";
    case IoErrorKind::kNotConnected:
      return "NotConnected";
    case IoErrorKind::kAddrInUse:
      return "AddrInUse";
    case IoErrorKind::kAddrNotAvailable:
      return "AddrNotAvailable";
    case IoErrorKind::kNetworkDown:
      return "NetworkDown";
    case IoErrorKind::kBrokenPipe:
      return "BrokenPipe";
    case IoErrorKind::kAlreadyExists:
      return "AlreadyExists";
    case IoErrorKind::kWouldBlock:
      return "WouldBlock";
    case IoErrorKind::kNotADirectory:
      return "NotADirectory";
    case IoErrorKind::kIsADirectory:
      return "IsADirectory";
    case IoErrorKind::kDirectoryNotEmpty:
      return "DirectoryNotEmpty";
    case IoErrorKind::kReadOnlyFilesystem:
      return "ReadOnlyFilesystem";
    case IoErrorKind::kFilesystemLoop:
      return "FilesystemLoop";
    case IoErrorKind::kStaleNetworkFileHandle:
      return "StaleNetworkFileHandle";
    case IoErrorKind::kInvalidInput:
      return "InvalidInput";
    case IoErrorKind::kInvalidData:
      return "InvalidData";
    case IoErrorKind::kTimedOut:
      return "TimedOut";
    case IoErrorKind::kWriteZero:
      return "WriteZero";
    case IoErrorKind::kStorageFull:
      return "StorageFull";
    case IoErrorKind::kNotSeekable:
      return "NotSeekable";
    case IoErrorKind::kFilesystemQuotaExceeded:
      return "FilesystemQuotaExceeded";
    case IoErrorKind::kFileTooLarge:
      return "FileTooLarge";
    case IoErrorKind::kResourceBusy:
      return "ResourceBusy";
    case IoErrorKind::kExecutableFileBusy:
      return "ExecutableFileBusy";
    case IoErrorKind::kDeadlock:
      return "Deadlock";
    case IoErrorKind::kCrossesDevices:
      return "CrossesDevices";
    case IoErrorKind::kTooManyLinks:
      return "TooManyLinks";
    case IoErrorKind::kInvalidFilename:
      return "InvalidFilename";
    case IoErrorKind::kArgumentListTooLong:
      return "ArgumentListTooLong";
    case IoErrorKind::kInterrupted:
      return "Interrupted";
    case IoErrorKind::kUnsupported:
      return "Unsupported";
    case IoErrorKind::kUnexpectedEof:
      return "UnexpectedEof";
    case IoErrorKind::kOutOfMemory:
      return "OutOfMemory";
    case IoErrorKind::kOther:
      return "Other";
    case IoErrorKind::kUncategorized:
      return "Uncategorized";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer.
  return "Other";
}

// Several numbers can share a kind, so the number cannot be recovered from the kind; `IoError::os`
// stores both. Some kinds, among them `kInvalidData`, `kWriteZero` and `kUnexpectedEof`, have no
// errno here and come only from callers that name them.
IoErrorKind io_error_kind_of_errno(int code) {
  switch (code) {
    case E2BIG:
      return IoErrorKind::kArgumentListTooLong;
    case EADDRINUSE:
      return IoErrorKind::kAddrInUse;
    case EADDRNOTAVAIL:
      return IoErrorKind::kAddrNotAvailable;
    case EBUSY:
      return IoErrorKind::kResourceBusy;
    case ECONNABORTED:
      return IoErrorKind::kConnectionAborted;
    case ECONNREFUSED:
      return IoErrorKind::kConnectionRefused;
    case ECONNRESET:
      return IoErrorKind::kConnectionReset;
    case EDEADLK:
      return IoErrorKind::kDeadlock;
    case EDQUOT:
      return IoErrorKind::kFilesystemQuotaExceeded;
    case EEXIST:
      return IoErrorKind::kAlreadyExists;
    case EFBIG:
      return IoErrorKind::kFileTooLarge;
    case EHOSTUNREACH:
      return IoErrorKind::kHostUnreachable;
    case EINTR:
      return IoErrorKind::kInterrupted;
    case EINVAL:
      return IoErrorKind::kInvalidInput;
    case EISDIR:
      return IoErrorKind::kIsADirectory;
    case ELOOP:
      return IoErrorKind::kFilesystemLoop;
    case ENOENT:
      return IoErrorKind::kNotFound;
    case ENOMEM:
      return IoErrorKind::kOutOfMemory;
    case ENOSPC:
      return IoErrorKind::kStorageFull;
    case ENOSYS:
      return IoErrorKind::kUnsupported;
    case EMLINK:
      return IoErrorKind::kTooManyLinks;
    case ENAMETOOLONG:
      return IoErrorKind::kInvalidFilename;
    case ENETDOWN:
      return IoErrorKind::kNetworkDown;
    case ENETUNREACH:
      return IoErrorKind::kNetworkUnreachable;
    case ENOTCONN:
      return IoErrorKind::kNotConnected;
    case ENOTDIR:
      return IoErrorKind::kNotADirectory;
    case ENOTEMPTY:
      return IoErrorKind::kDirectoryNotEmpty;
    case EPIPE:
      return IoErrorKind::kBrokenPipe;
    case EROFS:
      return IoErrorKind::kReadOnlyFilesystem;
    case ESPIPE:
      return IoErrorKind::kNotSeekable;
    case ESTALE:
      return IoErrorKind::kStaleNetworkFileHandle;
    case ETIMEDOUT:
      return IoErrorKind::kTimedOut;
    case ETXTBSY:
      return IoErrorKind::kExecutableFileBusy;
    case EXDEV:
      return IoErrorKind::kCrossesDevices;
    // Both refusals give one kind; the stored code still tells them apart in the text forms.
    case EACCES:
    case EPERM:
      return IoErrorKind::kPermissionDenied;
    // On Linux `EWOULDBLOCK` is the same number, so this label covers it, and a second label for
    // it would not compile.
    case EAGAIN:
      return IoErrorKind::kWouldBlock;
    // Zero and any number not listed land here; the error still carries the number and its system
    // message.
    default:
      return IoErrorKind::kUncategorized;
  }
}

namespace {

// The engine runs on one thread, so the C library's shared text serves.
std::string os_message(int code) {
  // A later `strerror` call may overwrite this text, so it is copied into a string before
  // returning.
  const char* text = std::strerror(code);
  return text != nullptr ? std::string(text) : std::string("Unknown error");
}

}  // namespace

// Holds the same data as `simple`; the separate type is what makes `debug` print the `Custom`
// form.
IoError IoError::custom(IoErrorKind kind, std::string message) {
  return IoError(kind, Custom{std::move(message)});
}

IoError IoError::custom(IoErrorKind kind, protocol::FrameError error) {
  return IoError(kind, std::move(error));
}

IoError IoError::os(int code) {
  return IoError(io_error_kind_of_errno(code), Os{code});
}

IoError IoError::simple(IoErrorKind kind, std::string message) {
  return IoError(kind, Simple{std::move(message)});
}

// Empty for the other alternatives even when their kind has an errno: a custom `kPermissionDenied`
// error has no code.
std::optional<int> IoError::os_code() const {
  if (const Os* os = std::get_if<Os>(&inner_)) return os->code;
  return std::nullopt;
}

// The pointer leads into this error, so it must not be used after the error is destroyed or
// assigned to.
const protocol::FrameError* IoError::frame_error() const {
  return std::get_if<protocol::FrameError>(&inner_);
}

// Leaves the kind out. On Linux, code 32 gives "Broken pipe (os error 32)".
std::string IoError::display() const {
  if (const Custom* c = std::get_if<Custom>(&inner_)) return c->message;
  if (const Simple* s = std::get_if<Simple>(&inner_)) return s->message;
  if (const Os* os = std::get_if<Os>(&inner_)) {
    return os_message(os->code) + " (os error " + std::to_string(os->code) + ")";
  }
  // `std::get` throws when the variant holds something else, so a new alternative needs its own
  // branch above this line.
  return std::get<protocol::FrameError>(inner_).display();
}

// Unlike `display`, names the kind in every form and quotes the messages.
std::string IoError::debug() const {
  const std::string kind(io_error_kind_name(kind_));
  if (const Os* os = std::get_if<Os>(&inner_)) {
    return "Os { code: " + std::to_string(os->code) + ", kind: " + kind +
           ", message: " + json::quote_text(os_message(os->code)) + " }";
  }
  if (const Simple* s = std::get_if<Simple>(&inner_)) {
    return "Error { kind: " + kind + ", message: " + json::quote_text(s->message) + " }";
  }
  // The two alternatives left share the `Custom` wrapper and differ only in what follows `error:`.
  std::string error;
  if (const Custom* c = std::get_if<Custom>(&inner_)) {
    error = json::quote_text(c->message);
  } else {
    // Inserted without quotes, since it is a nested debug form and not a message.
    error = std::get<protocol::FrameError>(inner_).debug();
  }
  return "Custom { kind: " + kind + ", error: " + error + " }";
}

}  // namespace kelvarine
