// Reads a name out of a fixed list from a buffered value, in either of two
// forms: a text that is the name, or an object with exactly one member whose
// key is the name and whose value is null or an object without members.
//
// Errors, in the order they are checked: an object without exactly one member
// (repeats counted) "invalid value: map, expected map with a single key";
// another kind "invalid type: {found}, expected string or map"; an unknown
// name "unknown variant `{name}`, expected {choices}"; then, in the object
// form, any other member value "invalid type: {found}, expected unit".
#ifndef KELVARINE_JSON_CHOICE_READER_H_
#define KELVARINE_JSON_CHOICE_READER_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "json/buffered_value.h"
#include "json/error.h"
#include "result.h"

namespace kelvarine::json {

// The index of the name in `names`.
Result<std::size_t, Error> read_choice(const BufferedValue& value,
                                       std::span<const std::string_view> names);

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_CHOICE_READER_H_
