// The JSON text reader: reads JSON text in place, in one pass, into a
// `BufferedTape`, with the exact error texts and positions the engine's
// peers see.
//
// Text rules: whitespace is space, tab, line feed and carriage return only;
// literals are null, true and false; strings take the escapes \" \\ \/ \b
// \f \n \r \t and \uXXXX (surrogates only as a high-low pair), refuse raw
// bytes 0x00-0x1F and must be valid UTF-8; numbers follow the JSON grammar and
// get their kind (see kind.h); a float too large for a double is refused, one
// too small reads as zero. Every array or object opened spends one unit of a
// budget of 128 and gives it back when it closes; an opening that would leave
// the budget at 0 fails, so 127 levels may nest.
//
// Positions: a syntax error is placed after the byte at which it is found, or
// at the end of the text when the text ends first; a \u escape followed by
// fewer than four bytes is cut short by the end of the text, whatever those
// bytes are. A string whose bytes are not valid UTF-8 is found at its closing
// quote; a number too large for a double at its last byte, or, when its
// significand is not zero and its exponent is positive, at the exponent digit
// that takes the exponent's value as written past 2147483647 (with a zero
// significand or a negative exponent such a number reads as zero).
//
// `TextReader` is the building block for readers of a fixed shape (the
// command envelope); `read_text` reads a whole text holding one value.
#ifndef KELVARINE_JSON_TEXT_READER_H_
#define KELVARINE_JSON_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/buffered_value.h"
#include "json/error.h"
#include "json/syntax.h"
#include "result.h"

namespace kelvarine::json {

inline constexpr int kDepthBudget = 128;

class TextReader {
 public:
  // Resets `tape` onto `text`; both must outlive the reader.
  TextReader(std::string_view text, BufferedTape& tape);

  std::string_view text() const {
    return std::string_view(begin_, static_cast<std::size_t>(end_ - begin_));
  }
  // Bytes read so far.
  std::size_t offset() const { return static_cast<std::size_t>(cur_ - begin_); }
  // The byte at the cursor; precondition: not at the end.
  char peek() const { return *cur_; }
  void advance() { ++cur_; }
  // Passes the whitespace at the cursor; false when the text ends in it.
  bool skip_whitespace() {
    for (; cur_ != end_; ++cur_) {
      // Every whitespace byte is at most a space; most bytes met here are not.
      if (static_cast<unsigned char>(*cur_) > ' ' || !is_whitespace(*cur_)) return true;
    }
    return false;
  }

  // Each of these reads at the cursor. On failure it returns false and the
  // reader holds the syntax error.
  //
  // One value of any kind, after optional whitespace, appended to the tape.
  bool read_value();
  // A string into `node`, which the tape does not take; the text of an escaped
  // string is decoded into the tape's scratch area. Precondition: the cursor
  // is at the opening quote.
  bool read_string(BufferedNode& node);
  // A number into `node`, which the tape does not take. Precondition: the
  // cursor is at a minus sign or a digit.
  bool read_number(BufferedNode& node);

  // The member syntax of an object, for every reader of objects.
  //
  // After the opening brace: the whitespace. `more` is false, the closing
  // brace passed, when the object has no members.
  bool begin_members(bool& more) {
    if (!skip_whitespace()) return fail(Syntax::kEofWhileParsingObject, offset());
    more = *cur_ != '}';
    if (!more) ++cur_;
    return true;
  }
  // A member's key and the whitespace after it; precondition: not at the end.
  bool read_key(BufferedNode& key) {
    if (*cur_ != '"') return fail_here(Syntax::kKeyMustBeAString);
    if (!read_string(key)) return false;
    skip_whitespace();
    return true;
  }
  // The colon after a key.
  bool read_colon() {
    if (cur_ == end_) return fail(Syntax::kEofWhileParsingObject, offset());
    if (*cur_ != ':') return fail_here(Syntax::kExpectedColon);
    ++cur_;
    return true;
  }
  // After a member's value: the whitespace, then a comma and the whitespace
  // after it (`more` true) or the closing brace, passed (`more` false).
  bool end_member(bool& more) {
    if (!skip_whitespace()) return fail(Syntax::kEofWhileParsingObject, offset());
    if (*cur_ == ',') {
      ++cur_;
      if (!skip_whitespace()) return fail(Syntax::kEofWhileParsingValue, offset());
      if (*cur_ == '}') return fail_here(Syntax::kTrailingComma);
      more = true;
      return true;
    }
    if (*cur_ != '}') return fail_here(Syntax::kExpectedObjectCommaOrEnd);
    ++cur_;
    more = false;
    return true;
  }

  // Spends one unit of the nesting budget for the container opening at the
  // cursor; false (with the error held) when the budget is exhausted.
  bool enter();
  void leave() { ++depth_; }

  // Records a syntax error after the first `offset` bytes; returns false.
  bool fail(Syntax syntax, std::size_t offset);
  // Records a syntax error after the byte at the cursor (or at the end).
  bool fail_here(Syntax syntax) { return fail(syntax, offset() + 1); }
  // The held syntax error, positioned.
  Error error() const;
  // Any message positioned after the first `offset` bytes of the text.
  Error error_at(std::string message, std::size_t offset) const {
    return Error::at(std::move(message), text(), offset);
  }

  static bool is_whitespace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

 private:
  bool read_literal();
  bool read_array();
  bool read_object();
  // A string from `resume` on, a byte of its first plain run (or the byte
  // that ends it) after the opening quote at the cursor.
  [[gnu::noinline]] bool read_string_from(const char* resume, BufferedNode& node);
  bool read_escape(std::string& out);
  bool read_hex4(std::uint32_t& unit);
  // A number that is not a short integer: `start` is its first byte, the
  // cursor is after the digits of its integer part, `integer` their value
  // (wrapped past 64 bits).
  [[gnu::noinline]] bool read_number_rest(const char* start, std::uint64_t integer,
                                          BufferedNode& node);
  bool finish_float(const char* start, bool negative, std::uint64_t mantissa, int exponent10,
                    bool exact, BufferedNode& node);

  const char* begin_;
  const char* cur_;
  const char* end_;
  BufferedTape& tape_;
  int depth_ = kDepthBudget;
  Syntax syntax_ = Syntax::kExpectedValue;
  std::size_t error_offset_ = 0;
};

// Reads `text`, which must hold exactly one value (whitespace around it
// allowed), into `tape`. The value stays valid while `text` and `tape` do.
Result<BufferedValue, Error> read_text(std::string_view text, BufferedTape& tape);

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_TEXT_READER_H_
