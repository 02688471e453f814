/*
 * Resolves the name first by kind of value, then by a linear search, and looks at the member's
 * value last, so an unknown name is reported even when its value is wrong too.
 */
#include "json/choice_reader.h"

#include "json/describe.h"

namespace kelvarine::json {

Result<std::size_t, Error> read_choice(const BufferedValue& value,
                                       std::span<const std::string_view> names) {
  std::string_view name;
  const bool object_form = value.is_object();
  if (object_form) {
    if (value.size() != 1) return fail(Error::invalid_value(describe_map(), kExpectSingleKeyMap));
    // The size check above guarantees a first member to dereference.
    name = (*value.members().begin()).key;
  } else if (value.is_text()) {
    name = value.as_text();
  } else {
    return fail(Error::invalid_type(describe(value), kExpectStringOrMap));
  }
  // With a repeated name the lowest index wins; an empty list ends in the unknown-variant error.
  std::size_t index = 0;
  while (index < names.size() && names[index] != name) ++index;
  if (index == names.size()) return fail(Error::unknown_variant(name, names));
  if (object_form) {
    const BufferedValue member = (*value.members().begin()).value;
    const bool unit = member.is_null() || (member.is_object() && member.size() == 0);
    if (!unit) return fail(Error::invalid_type(describe(member), kExpectUnit));
  }
  return index;
}

}  // namespace kelvarine::json
