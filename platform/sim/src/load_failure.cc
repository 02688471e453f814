/*
 * Turns a failed plug-in load into one line of text for people: a fixed phrase for the error, then
 * the path, then the detail and the status when there are any.
 */
#include "sim/load_failure.h"

namespace sim {

std::string_view LoadErrorText(LoadError error) {
  switch (error) {
    case LoadError::kFolderUnreadable:
      return "plug-in folder cannot be read";
    case LoadError::kManifestUnreadable:
      return "plug-in manifest cannot be read";
    case LoadError::kModuleNotLoadable:
      return "plug-in module cannot be loaded";
    case LoadError::kFactoryMissing:
      return "plug-in factory not found";
    case LoadError::kFactoryRefused:
      return "plug-in factory gave no interface for the plug-in type";
    case LoadError::kNoDriverInterface:
      return "plug-in has no driver interface";
    case LoadError::kInitializeFailed:
      return "plug-in driver failed to initialise";
  }
  return "unknown plug-in load error";
}

std::string LoadFailure::Describe() const {
  std::string text(LoadErrorText(error));
  text += ": ";
  text += path;
  // With path /p/a.so, no detail and status -5, a failed initialisation reads "plug-in driver
  // failed to initialise: /p/a.so (status -5)".
  if (!detail.empty()) text += " (" + detail + ")";
  if (status != 0) text += " (status " + std::to_string(status) + ")";
  return text;
}

}  // namespace sim
