// Comparison of a peer's token with the private engine token.
#ifndef KELVARINE_TOKEN_MATCH_H_
#define KELVARINE_TOKEN_MATCH_H_

#include <string_view>

namespace kelvarine {

// True when the two byte strings are equal. The time taken depends only on
// the longer length, never on where the strings first differ: every position
// up to the longer length is visited, a missing byte counting as 0, and the
// lengths themselves take part in the result.
bool tokens_match(std::string_view presented, std::string_view expected);

}  // namespace kelvarine

#endif  // KELVARINE_TOKEN_MATCH_H_
