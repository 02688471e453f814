// The syntax errors of the JSON text reader, each with its message.
#ifndef KELVARINE_JSON_SYNTAX_H_
#define KELVARINE_JSON_SYNTAX_H_

#include <cstdint>
#include <string_view>

namespace kelvarine::json {

// Pairs each way of failing to read JSON text with a fixed message. The enumerators carry no data
// of their own, and syntax_text maps one to its wording, which can then serve as the message of an
// Error; line and column are not part of the wording but are added when an Error with a position
// is displayed. A new enumerator needs a case in the switch as well, or it gets the fallback text.
enum class Syntax : std::uint8_t {
  kEofWhileParsingList,
  kEofWhileParsingObject,
  kEofWhileParsingString,
  kEofWhileParsingValue,
  kExpectedColon,
  kExpectedListCommaOrEnd,
  kExpectedObjectCommaOrEnd,
  kExpectedIdent,
  kExpectedValue,
  kInvalidEscape,
  kInvalidNumber,
  kNumberOutOfRange,
  kInvalidUnicodeCodePoint,
  kControlCharacterWhileParsingString,
  kKeyMustBeAString,
  kLoneLeadingSurrogateInHexEscape,
  kUnexpectedEndOfHexEscape,
  kTrailingComma,
  kTrailingCharacters,
  kRecursionLimitExceeded,
};

// Usable in constant expressions. The returned views point to string literals, so they stay valid
// for the whole run and need no copy.
constexpr std::string_view syntax_text(Syntax syntax) {
  // Without a default label, compilers that check enum switches can warn when an enumerator has no
  // case.
  switch (syntax) {
    case Syntax::kEofWhileParsingList:
      return "EOF while parsing a list";
    case Syntax::kEofWhileParsingObject:
      return "EOF while parsing an object";
    case Syntax::kEofWhileParsingString:
      return "EOF while parsing a string";
    case Syntax::kEofWhileParsingValue:
      return "EOF while parsing a value";
    case Syntax::kExpectedColon:
      return "expected `:`";
    case Syntax::kExpectedListCommaOrEnd:
      return "expected `,` or `]`";
    case Syntax::kExpectedObjectCommaOrEnd:
      return "expected `,` or `}`";
    case Syntax::kExpectedIdent:
      return "expected ident";
    case Syntax::kExpectedValue:
      return "expected value";
    case Syntax::kInvalidEscape:
      return "invalid escape";
    case Syntax::kInvalidNumber:
      return "invalid number";
    case Syntax::kNumberOutOfRange:
      return "number out of range";
    case Syntax::kInvalidUnicodeCodePoint:
      return "invalid unicode code point";
    case Syntax::kControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Syntax::kKeyMustBeAString:
      return "key must be a string";
    case Syntax::kLoneLeadingSurrogateInHexEscape:
      return "lone leading surrogate in hex escape";
    case Syntax::kUnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case Syntax::kTrailingComma:
      return "trailing comma";
    case Syntax::kTrailingCharacters:
      return "trailing characters";
    case Syntax::kRecursionLimitExceeded:
      return "recursion limit exceeded";
  }
  // Reached only by a value that matches no case, and gives the same text as kExpectedValue.
  return "expected value";
}

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_SYNTAX_H_
