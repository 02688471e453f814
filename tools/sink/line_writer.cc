/*
 * Joins text and newline in one buffer, then loops over write until the descriptor has taken every
 * byte or an error ends it.
 */
#include "sink/line_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace dortalune {

void writeLine(std::string_view text, int fd) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0) {
      // A signal came before any byte went out, so the same range is retried.
      if (errno == EINTR) continue;
      return;
    }
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace dortalune
