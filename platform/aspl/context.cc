/*
 * Sets up a context with the given tracer, or a new one when null, and its own dispatcher.
 */
#include <aspl/Context.hpp>

namespace aspl {

Context::Context(std::shared_ptr<aspl::Tracer> tracer)
    : Tracer(tracer ? std::move(tracer) : std::make_shared<aspl::Tracer>()),
      Dispatcher(std::make_shared<aspl::Dispatcher>()) {}

}  // namespace aspl
