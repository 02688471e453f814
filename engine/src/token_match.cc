#include "token_match.h"

#include <cstddef>

namespace kelvarine {

bool tokens_match(std::string_view presented, std::string_view expected) {
  const std::size_t longer =
      presented.size() > expected.size() ? presented.size() : expected.size();
  std::size_t acc = presented.size() ^ expected.size();
  // Reading through volatile pointers keeps the compiler from cutting the
  // loop short once the accumulator is known to be non-zero.
  const volatile unsigned char* a = reinterpret_cast<const unsigned char*>(presented.data());
  const volatile unsigned char* b = reinterpret_cast<const unsigned char*>(expected.data());
  for (std::size_t i = 0; i < longer; ++i) {
    const unsigned char x = i < presented.size() ? a[i] : 0;
    const unsigned char y = i < expected.size() ? b[i] : 0;
    acc |= static_cast<std::size_t>(x ^ y);
  }
  return acc == 0;
}

}  // namespace kelvarine
