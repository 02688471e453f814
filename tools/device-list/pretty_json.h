// The device list's JSON text: an array of objects whose values are all
// strings, pretty-printed the way the platform's JSON serialization prints it
// with its pretty-printing option alone.
//
// Two spaces per level, one member or element per line, " : " between a key
// and its value, and nothing after the closing bracket (no final newline). An
// empty array is "[", an empty line and "]". Strings are escaped as JSON
// requires, and "/" is written as "\/". Keys keep the order they are given in.
// Texts are UTF-8 and are written as they are, apart from the escapes.
#ifndef DORTALUNE_DEVICE_LIST_PRETTY_JSON_H_
#define DORTALUNE_DEVICE_LIST_PRETTY_JSON_H_

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dortalune {

// One JSON object: its members, keys and string values, in writing order.
using JsonStringObject = std::vector<std::pair<std::string, std::string>>;

std::string prettyJsonArray(std::span<const JsonStringObject> objects);

// `text` as a JSON string literal, quotes included.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace dortalune

#endif  // DORTALUNE_DEVICE_LIST_PRETTY_JSON_H_
