/*
 * Walks the arguments two at a time, with each later pair replacing the UID of the one before.
 */
#include "sink/command_line.h"

namespace dortalune {

std::optional<std::string> deviceUIDFromArguments(std::span<const char* const> arguments,
                                                  std::string_view defaultUID) {
  constexpr std::string_view kOption = "--device-uid";
  std::string_view uid = defaultUID;
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    // The second test also keeps arguments[i + 1] below in range.
    if (std::string_view(arguments[i]) != kOption || i + 1 >= arguments.size()) {
      return std::nullopt;
    }
    uid = arguments[i + 1];
  }
  return std::string(uid);
}

}  // namespace dortalune
