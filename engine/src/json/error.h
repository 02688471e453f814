// The JSON reader's error value: a message and, when the error arose while the
// text of a control frame was read, the line and column where it was found.
//
// Line is 1-based; line 0 means the error has no position (an error about a
// value tree, such as a graph document). Column counts bytes after the last
// line feed before the position. Both count bytes, not characters.
//
// The six message forms for errors about the shape or kind of data are built
// by the named constructors below; {found} texts come from describe.h.
#ifndef KELVARINE_JSON_ERROR_H_
#define KELVARINE_JSON_ERROR_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kelvarine::json {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, std::uint64_t line, std::uint64_t column)
      : message_(std::move(message)), line_(line), column_(column) {}

  // `message` positioned after the first `offset` bytes of `text` (`offset`
  // is clamped to the text's length).
  static Error at(std::string message, std::string_view text, std::size_t offset);

  // "missing field `{field}`"
  static Error missing_field(std::string_view field);
  // "duplicate field `{field}`"
  static Error duplicate_field(std::string_view field);
  // "unknown variant `{name}`, expected {choices}", the choices listed by
  // `choice_list`.
  static Error unknown_variant(std::string_view name, std::span<const std::string_view> choices);
  static Error unknown_variant(std::string_view name,
                               std::initializer_list<std::string_view> choices) {
    return unknown_variant(name,
                           std::span<const std::string_view>(choices.begin(), choices.size()));
  }
  // "invalid type: {found}, expected {expectation}"
  static Error invalid_type(std::string_view found, std::string_view expectation);
  // "invalid value: {found}, expected {expectation}"
  static Error invalid_value(std::string_view found, std::string_view expectation);
  // "invalid length {count}, expected {expectation}"
  static Error invalid_length(std::size_t count, std::string_view expectation);

  const std::string& message() const { return message_; }
  std::uint64_t line() const { return line_; }
  std::uint64_t column() const { return column_; }
  bool has_position() const { return line_ != 0; }

  // The same error positioned after the first `offset` bytes of `text`.
  Error positioned(std::string_view text, std::size_t offset) &&;

  // The message, then " at line L column C" when the error has a position.
  std::string display() const;
  // Error("<message quoted and escaped>", line: L, column: C)
  std::string debug() const;

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
  std::uint64_t line_ = 0;
  std::uint64_t column_ = 0;
};

// The {expectation} texts that several readers share.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectU32 = "u32";
inline constexpr std::string_view kExpectStringOrMap = "string or map";
inline constexpr std::string_view kExpectSingleKeyMap = "map with a single key";
inline constexpr std::string_view kExpectUnit = "unit";

// The names of an enumeration for an "unknown variant" message: "`a`",
// "`a` or `b`", or "one of `a`, `b`, `c`".
std::string choice_list(std::span<const std::string_view> names);

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_ERROR_H_
