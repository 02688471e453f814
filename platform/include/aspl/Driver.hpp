// The driver: implements the audio server's plug-in driver interface for a
// plug-in object and everything it owns, and hands out the reference the
// server drives it through.
//
// QueryInterface answers the IUnknown and driver interface UUIDs with the
// driver reference (adding a reference), anything else with E_NOINTERFACE.
// AddRef and Release count references; the driver's lifetime is its owner's,
// not the count's. Initialize attaches the server's host interface. Calls on
// objects are dispatched by ID; device calls on an ID that is not a device
// fail with kAudioHardwareBadDeviceError, property calls on an unknown ID
// with kAudioHardwareBadObjectError. Creating and destroying devices is not
// supported.
#ifndef KD_PLATFORM_ASPL_DRIVER_HPP_
#define KD_PLATFORM_ASPL_DRIVER_HPP_

#include <CoreAudio/AudioServerPlugIn.h>

#include <atomic>
#include <memory>

#include <aspl/Client.hpp>
#include <aspl/Context.hpp>
#include <aspl/ControlRequestHandler.hpp>
#include <aspl/Device.hpp>
#include <aspl/IORequestHandler.hpp>
#include <aspl/MuteControl.hpp>
#include <aspl/Plugin.hpp>
#include <aspl/Stream.hpp>
#include <aspl/Tracer.hpp>
#include <aspl/VolumeControl.hpp>

namespace aspl {

class Driver {
 public:
  explicit Driver(std::shared_ptr<Context> context = std::make_shared<Context>(),
                  std::shared_ptr<Plugin> plugin = nullptr);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  AudioServerPlugInDriverRef GetReference() { return &reference_.table; }

 private:
  // The driver reference points at `table`; the rest finds the driver.
  struct Reference {
    AudioServerPlugInDriverInterface* table;
    Driver* driver;
  };

  static Driver* FromReference(const void* reference);

  const std::shared_ptr<Context> context_;
  const std::shared_ptr<Plugin> plugin_;
  AudioServerPlugInDriverInterface interface_;
  Reference reference_;
  std::atomic<ULONG> references_{1};

  friend struct DriverEntries;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_DRIVER_HPP_
