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
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

ReadOutcome StandardInput::read(char* buffer, std::size_t size) {
  const ssize_t n = ::read(STDIN_FILENO, buffer, size);
  if (n >= 0) return {static_cast<std::size_t>(n), 0};
  if (errno == EBADF) return {0, 0};
  return {0, errno};
}

int StandardOutput::write_all(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return kWriteZero;
    if (errno == EINTR) continue;
    if (errno == EBADF) return 0;
    return errno;
  }
  return 0;
}

}  // namespace kelvarine
