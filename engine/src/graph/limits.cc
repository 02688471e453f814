/*
 * Checks identifier text byte by byte against a 256-entry table that is built at compile time.
 */
#include "graph/limits.h"

#include <array>

namespace kelvarine::graph {
namespace {

constexpr std::array<bool, 256> identifier_bytes() {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (char c : {'-', '.', ':', '_'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<bool, 256> kIdentifierBytes = identifier_bytes();

}  // namespace

bool is_valid_identifier(std::string_view text, std::size_t max_len) {
  if (text.empty() || text.size() > max_len) return false;
  for (char c : text) {
    // Where `char` is signed, bytes from 0x80 up are negative; the cast turns them into 128 to
    // 255, inside the table, instead of an index far past its end.
    if (!kIdentifierBytes[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace kelvarine::graph
