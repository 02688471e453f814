// The sink's command line: zero or more pairs of "--device-uid" and a UID.
#ifndef DORTALUNE_SINK_COMMAND_LINE_H_
#define DORTALUNE_SINK_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dortalune {

// The UID that the arguments after the program's name ask for: the UID of the
// last "--device-uid" pair, or `defaultUID` when there are no arguments. The
// option must match exactly; the argument after it is taken whatever it holds
// (an empty text, or one that begins with "--"). Gives nothing on a usage
// error: an argument other than "--device-uid" where an option is due, or an
// option with nothing after it.
std::optional<std::string> deviceUIDFromArguments(std::span<const char* const> arguments,
                                                  std::string_view defaultUID);

}  // namespace dortalune

#endif  // DORTALUNE_SINK_COMMAND_LINE_H_
