// How error messages show the values they are about: the {found} texts of the
// invalid-type and invalid-value forms, and the quoting of texts inside
// messages and debug forms.
//
// quote_text: the text between quotation marks; a quotation mark and a
// backslash are escaped with a backslash, tab, carriage return, line feed and
// NUL as \t \r \n \0; every other character of the general categories Cc, Cf,
// Cs, Co, Cn, Zl, Zp, Zs (but the space) or with Grapheme_Extend is written
// \u{hex} in lower case. Bytes that are not valid UTF-8 are shown as \u{fffd}.
//
// float_text: the shortest digits that read back as the same double, laid out
// positionally for decimal exponents -5 to 15 ("0.00001", "100.0",
// "1000000000000000.0") and scientifically otherwise ("1e+16", "2.5e-7").
#ifndef KELVARINE_JSON_DESCRIBE_H_
#define KELVARINE_JSON_DESCRIBE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvarine::json {

class JsonValue;
class BufferedValue;

std::string quote_text(std::string_view text);
std::string float_text(double value);

// {found} for each kind of value met.
std::string describe_null();                         // null
std::string describe_bool(bool value);               // boolean `true`
std::string describe_unsigned(std::uint64_t value);  // integer `5`
std::string describe_signed(std::int64_t value);     // integer `-5`
std::string describe_float(double value);            // floating point `5.0`
std::string describe_text(std::string_view text);    // string "abc"
std::string describe_sequence();                     // sequence
std::string describe_map();                          // map

std::string describe(const JsonValue& value);
std::string describe(const BufferedValue& value);

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_DESCRIBE_H_
