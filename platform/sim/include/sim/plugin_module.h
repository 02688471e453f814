// One plug-in module of the simulated audio server: a loadable module and
// the factory function it exports.
//
// A plug-in folder holds, for each plug-in, the module `<name>.so` and a
// manifest `<name>.factory` whose first line is the factory function's name
// (the stand-in for the bundle's factory entry). Opening the same file twice
// in one process gives the same module instance, with the same statics; a
// copy of the file under another path is a fresh instance.
#ifndef KD_PLATFORM_SIM_PLUGIN_MODULE_H_
#define KD_PLATFORM_SIM_PLUGIN_MODULE_H_

#include <CoreFoundation/CFUUID.h>

#include <memory>
#include <optional>
#include <string>

#include "sim/load_failure.h"

namespace sim {

// A CFPlugIn factory: the allocator and the requested type; the interface
// for that type, or null.
using PlugInFactoryFunction = void* (*)(CFAllocatorRef allocator, CFUUIDRef type);

class PluginModule;

struct PluginModuleResult {
  std::unique_ptr<PluginModule> module;  // set on success
  std::optional<LoadFailure> failure;    // set on failure
};

class PluginModule {
 public:
  // Loads `module_path` and looks up `factory_name` in it.
  static PluginModuleResult Open(const std::string& module_path, const std::string& factory_name);
  // Reads the factory name of the manifest at `manifest_path`.
  static std::optional<std::string> ReadManifest(const std::string& manifest_path);

  // Unloads the module; nothing of it may be used afterwards.
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  PlugInFactoryFunction factory() const { return factory_; }
  const std::string& path() const { return path_; }

 private:
  PluginModule(void* handle, PlugInFactoryFunction factory, std::string path);

  void* handle_;
  PlugInFactoryFunction factory_;
  std::string path_;
};

}  // namespace sim

#endif  // KD_PLATFORM_SIM_PLUGIN_MODULE_H_
