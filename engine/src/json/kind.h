// The kinds shared by the engine's two JSON value forms (`BufferedValue` and
// `JsonValue`): six kinds of value and three kinds of number.
#ifndef KELVARINE_JSON_KIND_H_
#define KELVARINE_JSON_KIND_H_

#include <cstdint>

namespace kelvarine::json {

enum class ValueKind : std::uint8_t { kNull, kBoolean, kNumber, kText, kArray, kObject };

// An integer written without sign, fraction or exponent and at most
// 18446744073709551615 is unsigned; one written with a minus, without
// fraction or exponent, from -9223372036854775808 to -1 is signed; every
// other number (a fraction, an exponent, -0, an integer outside both ranges)
// is a 64-bit float.
enum class NumberKind : std::uint8_t { kUnsigned, kSigned, kFloat };

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_KIND_H_
