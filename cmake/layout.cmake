# Where the built files go. The build tree has the layout of an installed
# prefix, so that a program finds its libraries and plug-ins the same way in
# both: through paths relative to its own folder.
#
#   bin/                           the programs (and, in the build tree, the
#                                  tests, benchmarks and fuzzers)
#   <libdir>/dortalune/            the project's private shared libraries
#   <libdir>/dortalune/plugins/    the audio server plug-ins, each module with
#                                  its factory manifest
foreach(dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the install prefix: the installed "
                        "programs find their libraries and plug-ins relative to their own folder")
  endif()
endforeach()

set(KD_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/dortalune)
set(KD_PLUGIN_INSTALL_DIR ${KD_PRIVATE_LIBDIR}/plugins)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KD_PRIVATE_LIBDIR})
# The build tree's plug-in folder, which tests name.
set(KD_PLUGIN_DIR ${CMAKE_BINARY_DIR}/${KD_PLUGIN_INSTALL_DIR})

# The plug-in folder and the private libraries as seen from bin/.
file(RELATIVE_PATH KD_PLUGIN_DIR_FROM_BIN
     ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR} ${KD_PLUGIN_DIR})
file(RELATIVE_PATH KD_PRIVATE_LIBDIR_FROM_BIN
     ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR} ${CMAKE_BINARY_DIR}/${KD_PRIVATE_LIBDIR})

# Installed programs find the private libraries through their run-path. On
# Apple platforms they link only the system's frameworks and need none.
if(NOT APPLE)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${KD_PRIVATE_LIBDIR_FROM_BIN}")
endif()
