/*
 * Builds error messages and attaches positions to them. The named constructors produce errors
 * without a position; positioned then turns a byte offset into a line and column by scanning the
 * text, and at does both steps for a ready message. display and debug render the result, the first
 * for reading and the second with every field spelled out.
 */
#include "json/error.h"

#include <algorithm>
#include <cstring>

#include "json/describe.h"

namespace kelvarine::json {

Error Error::at(std::string message, std::string_view text, std::size_t offset) {
  return Error(std::move(message)).positioned(text, offset);
}

// Callable only on an rvalue because it moves the message out of the old error. Any position
// already held is replaced, not combined.
Error Error::positioned(std::string_view text, std::size_t offset) && {
  const std::size_t p = std::min(offset, text.size());
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  const char* base = text.data();
  const char* cursor = base;
  const char* end = base + p;
  while (cursor < end) {
    const void* found = std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
    if (found == nullptr) break;
    ++line;
    cursor = static_cast<const char*>(found) + 1;
    line_start = static_cast<std::size_t>(cursor - base);
  }
  return Error(std::move(message_), line, p - line_start);
}

Error Error::missing_field(std::string_view field) {
  std::string m = "missing field `";
  m.append(field).append("`");
  return Error(std::move(m));
}

Error Error::duplicate_field(std::string_view field) {
  std::string m = "duplicate field `";
  m.append(field).append("`");
  return Error(std::move(m));
}

Error Error::unknown_variant(std::string_view name, std::span<const std::string_view> choices) {
  std::string m = "unknown variant `";
  m.append(name).append("`, expected ").append(choice_list(choices));
  return Error(std::move(m));
}

Error Error::invalid_type(std::string_view found, std::string_view expectation) {
  std::string m = "invalid type: ";
  m.append(found).append(", expected ").append(expectation);
  return Error(std::move(m));
}

Error Error::invalid_value(std::string_view found, std::string_view expectation) {
  std::string m = "invalid value: ";
  m.append(found).append(", expected ").append(expectation);
  return Error(std::move(m));
}

Error Error::invalid_length(std::size_t count, std::string_view expectation) {
  std::string m = "invalid length ";
  m.append(std::to_string(count)).append(", expected ").append(expectation);
  return Error(std::move(m));
}

std::string Error::display() const {
  if (!has_position()) return message_;
  std::string s = message_;
  s.append(" at line ")
      .append(std::to_string(line_))
      .append(" column ")
      .append(std::to_string(column_));
  return s;
}

// Line and column are written even without a position, then both as 0 for errors made from a
// message alone. Quoting the message escapes its line feeds, which keeps the output on one line.
std::string Error::debug() const {
  std::string s = "Error(";
  s.append(quote_text(message_))
      .append(", line: ")
      .append(std::to_string(line_))
      .append(", column: ")
      .append(std::to_string(column_))
      .append(")");
  return s;
}

std::string choice_list(std::span<const std::string_view> names) {
  std::string s;
  // The prefix appears only from three names on; two are joined by "or" instead, and an empty list
  // yields an empty string.
  if (names.size() >= 3) s = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s.append(names.size() == 2 ? " or " : ", ");
    s.append("`").append(names[i]).append("`");
  }
  return s;
}

}  // namespace kelvarine::json
