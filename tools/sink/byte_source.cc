/*
 * Turns the signed result of the POSIX read call into a byte count, repeating the call while
 * signals interrupt it.
 */
#include "sink/byte_source.h"

#include <unistd.h>

#include <cerrno>

namespace dortalune {

std::size_t FileDescriptorSource::read(std::byte* destination, std::size_t max) {
  if (max == 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, destination, max);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      failure_ = errno;
      return 0;
    }
  }
}

}  // namespace dortalune
