// dortalune-helper: prints every audio device of the system, with its ID,
// name and UID, as one pretty-printed JSON array on standard output, with no
// final newline, and exits with status 0. When the device list cannot be read
// it writes nothing on any stream and exits with status 1. Arguments are
// ignored.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/device_ids.h"
#include "device-list/device_rows.h"
#include "device-list/pretty_json.h"

namespace {

// Writes all of `data` to standard output; false when it cannot be written.
bool writeAll(const std::string& data) {
  const char* next = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main() {
  const auto devices = dortalune::allAudioDeviceIDs();
  if (!devices.ok()) return 1;
  const std::string data = dortalune::prettyJsonArray(dortalune::deviceRows(devices.value()));
  return writeAll(data) ? 0 : 1;
}
