// Why a plug-in could not be loaded into the simulated audio server.
#ifndef KD_PLATFORM_SIM_LOAD_FAILURE_H_
#define KD_PLATFORM_SIM_LOAD_FAILURE_H_

#include <CoreFoundation/CFBase.h>

#include <string>
#include <string_view>

namespace sim {

enum class LoadError {
  kFolderUnreadable,
  kManifestUnreadable,
  kModuleNotLoadable,
  kFactoryMissing,
  kFactoryRefused,
  kNoDriverInterface,
  kInitializeFailed,
};

// The display text of an error, e.g. "plug-in factory not found".
std::string_view LoadErrorText(LoadError error);

struct LoadFailure {
  LoadError error;
  std::string path;     // the folder, manifest or module concerned
  std::string detail;   // the loader's own message, when it gave one
  OSStatus status = 0;  // the driver's status, for kInitializeFailed

  // The error's text, the path, and the detail or status when present.
  std::string Describe() const;
};

}  // namespace sim

#endif  // KD_PLATFORM_SIM_LOAD_FAILURE_H_
