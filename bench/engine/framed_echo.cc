// A minimal framed echo loop: the floor against which the engine's pipe
// round trips are measured. It makes the same system calls as the engine —
// reads of up to 8,192 bytes, and one write per complete frame, which it
// sends back unchanged — and does nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool write_all(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int main() {
  char chunk[8192];
  std::vector<char> pending;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) return n == 0 ? 0 : 1;
    pending.insert(pending.end(), chunk, chunk + n);
    std::size_t at = 0;
    while (pending.size() - at >= 4) {
      const auto* h = reinterpret_cast<const unsigned char*>(pending.data() + at);
      const std::size_t length = (std::size_t{h[0]} << 24) | (std::size_t{h[1]} << 16) |
                                 (std::size_t{h[2]} << 8) | std::size_t{h[3]};
      if (pending.size() - at < 4 + length) break;
      std::vector<char> frame(pending.begin() + static_cast<std::ptrdiff_t>(at),
                              pending.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
      if (!write_all(frame.data(), frame.size())) return 1;
      at += 4 + length;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
  }
}
