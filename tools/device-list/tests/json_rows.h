// A strict reader, for tests, of the one JSON shape the device list prints: an
// array of objects whose values are strings. Anything that is not valid JSON
// of that shape (including trailing bytes, raw control characters and bad
// escapes) is refused, and strings come back with their escapes decoded.
#ifndef DORTALUNE_DEVICE_LIST_TESTS_JSON_ROWS_H_
#define DORTALUNE_DEVICE_LIST_TESTS_JSON_ROWS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dortalune::testing {

using JsonRow = std::map<std::string, std::string>;

// The objects of `text`, or nullopt (with the reason in `*why`) when `text`
// is not such an array. A key repeated inside one object is refused.
std::optional<std::vector<JsonRow>> parseJsonRows(std::string_view text, std::string* why);

}  // namespace dortalune::testing

#endif  // DORTALUNE_DEVICE_LIST_TESTS_JSON_ROWS_H_
