#include "engine_token.h"

#include <cstdlib>
#include <cstring>

#include "engine_limits.h"

namespace kelvarine {
namespace {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool is_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace

std::string_view token_error_text(TokenError error) {
  switch (error) {
    case TokenError::kMissing:
      return "missing private engine token";
    case TokenError::kInvalid:
      return "invalid private engine token";
  }
  return "missing private engine token";
}

Result<std::string, TokenError> check_engine_token(const char* value) {
  if (value == nullptr) return fail(TokenError::kMissing);
  const std::string_view token(value, std::strlen(value));
  if (!is_utf8(token)) return fail(TokenError::kMissing);
  if (token.size() < MIN_TOKEN_BYTES || token.size() > MAX_TOKEN_BYTES) {
    return fail(TokenError::kInvalid);
  }
  return std::string(token);
}

Result<std::string, TokenError> read_engine_token() {
  return check_engine_token(std::getenv(kEngineTokenVariable));
}

}  // namespace kelvarine
