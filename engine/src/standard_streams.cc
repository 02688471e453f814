/*
 * Readies descriptors 0 to 2 and wraps the system's read and write on the first two. The
 * preparation comes first, as files opened earlier could take a free standard number. System
 * failures come back as IoError values, except that EBADF counts as end of input or as a finished
 * write.
 */
#include "standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace kelvarine {

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    // open returns the lowest free number, usually fd itself; closing it then would undo the
    // repair.
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

Result<std::size_t, IoError> StandardInput::read(char* buffer, std::size_t size) {
  const ssize_t n = ::read(STDIN_FILENO, buffer, size);
  if (n >= 0) return static_cast<std::size_t>(n);
  if (errno == EBADF) return std::size_t{0};
  return fail(IoError::os(errno));
}

Result<void, IoError> StandardOutput::write_all(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n > 0) {
      // After 3 of 10 bytes, the next write starts at the fourth with 7 left.
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      return fail(IoError::simple(IoErrorKind::kWriteZero, "failed to write whole buffer"));
    }
    if (errno == EINTR) continue;
    if (errno == EBADF) return {};
    return fail(IoError::os(errno));
  }
  return {};
}

}  // namespace kelvarine
