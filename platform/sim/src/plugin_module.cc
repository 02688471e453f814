/*
 * Turns a shared library on disk into a loaded module that owns the library handle and keeps the
 * factory found by name. Open reports failure through its result and names the step that failed.
 * The destructor unloads the library, so code reached through the factory must not run after the
 * module is gone.
 */
#include "sim/plugin_module.h"

#include <dlfcn.h>

#include <fstream>

namespace sim {

PluginModule::PluginModule(void* handle, PlugInFactoryFunction factory_function, std::string path)
    : handle_(handle), factory_(factory_function), path_(std::move(path)) {}

PluginModule::~PluginModule() {
  dlclose(handle_);
}

PluginModuleResult PluginModule::Open(const std::string& module_path,
                                      const std::string& factory_name) {
  PluginModuleResult result;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call into the library.
  void* handle = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = dlerror();
    result.failure =
        LoadFailure{LoadError::kModuleNotLoadable, module_path, message ? message : "", 0};
    return result;
  }
  void* symbol = dlsym(handle, factory_name.c_str());
  if (symbol == nullptr) {
    // No PluginModule owns the handle yet, so this path closes it itself.
    dlclose(handle);
    result.failure = LoadFailure{LoadError::kFactoryMissing, module_path, factory_name, 0};
    return result;
  }
  // The factory is a function exported by name; the loader hands it out as
  // an object pointer.
  auto factory = reinterpret_cast<PlugInFactoryFunction>(symbol);
  result.module.reset(new PluginModule(handle, factory, module_path));
  return result;
}

std::optional<std::string> PluginModule::ReadManifest(const std::string& manifest_path) {
  std::ifstream in(manifest_path);
  std::string name;
  if (!in || !std::getline(in, name)) return std::nullopt;
  while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace sim
