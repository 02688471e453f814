# On Apple platforms the product code builds against the system's frameworks
# and the real plug-in kit, under the target names that platform/ gives its
# stand-ins elsewhere. Nothing of the simulated audio system is built.
find_library(KD_COREFOUNDATION_FRAMEWORK CoreFoundation REQUIRED)
find_library(KD_COREAUDIO_FRAMEWORK CoreAudio REQUIRED)
find_library(KD_AUDIOTOOLBOX_FRAMEWORK AudioToolbox REQUIRED)
find_package(libASPL REQUIRED)

# The SDK's headers come with its frameworks: nothing to add.
add_library(kd_platform_headers INTERFACE)

add_library(CoreFoundation INTERFACE)
target_link_libraries(CoreFoundation INTERFACE ${KD_COREFOUNDATION_FRAMEWORK})
add_library(CoreAudio INTERFACE)
target_link_libraries(CoreAudio INTERFACE ${KD_COREAUDIO_FRAMEWORK} CoreFoundation)
add_library(AudioToolbox INTERFACE)
target_link_libraries(AudioToolbox INTERFACE ${KD_AUDIOTOOLBOX_FRAMEWORK} CoreAudio)
add_library(aspl INTERFACE)
target_link_libraries(aspl INTERFACE aspl::libASPL CoreAudio CoreFoundation)
