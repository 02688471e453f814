# Warnings on for every target of the project; fatal only with KD_WERROR,
# which the presets of the test command switch on, so that a user's build
# with a newer compiler still finishes.
add_library(kd_warnings INTERFACE)
target_compile_options(kd_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(KD_WERROR)
  target_compile_options(kd_warnings INTERFACE -Werror)
endif()
