// The private engine token, taken from the environment at start-up, before
// anything is read from standard input. It is a secret: nothing here or in
// its callers ever writes it anywhere.
#ifndef KELVARINE_ENGINE_TOKEN_H_
#define KELVARINE_ENGINE_TOKEN_H_

#include <string>
#include <string_view>

#include "result.h"

namespace kelvarine {

// Why the engine cannot start with the token it was given.
enum class TokenError {
  kMissing,  // not set, or not valid UTF-8
  kInvalid,  // shorter than MIN_TOKEN_BYTES or longer than MAX_TOKEN_BYTES
};

// "missing private engine token" or "invalid private engine token".
std::string_view token_error_text(TokenError error);

// The name of the environment variable that holds the token.
inline constexpr const char* kEngineTokenVariable = "KELVARINE_ENGINE_TOKEN";

// Checks `value`, the variable's value or null when it is not set. Any valid
// UTF-8 text of 32 to 256 bytes is a token; its contents are not examined.
Result<std::string, TokenError> check_engine_token(const char* value);

// Reads and checks the token from this process's environment.
Result<std::string, TokenError> read_engine_token();

}  // namespace kelvarine

#endif  // KELVARINE_ENGINE_TOKEN_H_
