/*
 * Formats a trace message into a 512-byte line, cutting off what does not fit, and sends it to
 * syslog or stderr unless the mode is Noop.
 */
#include <syslog.h>

#include <cstdarg>
#include <cstdio>

#include <aspl/Tracer.hpp>

namespace aspl {

Tracer::Tracer(Mode mode, Style) : mode_(mode) {}

void Tracer::Message(const char* format, ...) {
  if (mode_ == Mode::Noop) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (mode_ == Mode::Syslog) {
    syslog(LOG_INFO, "[aspl] %s", line);
  } else {
    std::fprintf(stderr, "[aspl] %s\n", line);
  }
}

}  // namespace aspl
