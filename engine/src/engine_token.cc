/*
 * Turns the environment's raw C string into an owned token or a reason for refusing it; the reader
 * only fetches the variable and leaves the decision to the checker.
 */
#include "engine_token.h"

#include <cstdlib>
#include <cstring>

#include "engine_limits.h"
#include "json/utf8.h"

namespace kelvarine {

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
  // Encoding is tested before length, so a malformed value of 10 bytes counts as missing, not
  // invalid.
  if (!json::is_utf8(token)) return fail(TokenError::kMissing);
  if (token.size() < MIN_TOKEN_BYTES || token.size() > MAX_TOKEN_BYTES) {
    return fail(TokenError::kInvalid);
  }
  return std::string(token);
}

Result<std::string, TokenError> read_engine_token() {
  return check_engine_token(std::getenv(kEngineTokenVariable));
}

}  // namespace kelvarine
