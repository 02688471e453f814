// What every object of one driver shares: the tracer, the object registry,
// and the audio server's host interface once the driver is initialised.
#ifndef KD_PLATFORM_ASPL_CONTEXT_HPP_
#define KD_PLATFORM_ASPL_CONTEXT_HPP_

#include <CoreAudio/AudioServerPlugIn.h>

#include <atomic>
#include <memory>

#include <aspl/Dispatcher.hpp>
#include <aspl/Tracer.hpp>

namespace aspl {

struct Context {
  // Without a tracer of its own, the context traces to the system log; it
  // always makes its own dispatcher.
  explicit Context(std::shared_ptr<aspl::Tracer> tracer = std::make_shared<aspl::Tracer>());

  const std::shared_ptr<aspl::Tracer> Tracer;
  const std::shared_ptr<aspl::Dispatcher> Dispatcher;
  // Null until the audio server initialises the driver.
  std::atomic<AudioServerPlugInHostRef> Host{nullptr};
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_CONTEXT_HPP_
