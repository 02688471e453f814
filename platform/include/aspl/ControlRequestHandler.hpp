// The control callbacks of a device. Defaults: starting I/O succeeds,
// stopping does nothing, a new client becomes an aspl::Client, and removing
// one does nothing.
#ifndef KD_PLATFORM_ASPL_CONTROLREQUESTHANDLER_HPP_
#define KD_PLATFORM_ASPL_CONTROLREQUESTHANDLER_HPP_

#include <CoreFoundation/CFBase.h>

#include <memory>

#include <aspl/Client.hpp>

namespace aspl {

class ControlRequestHandler {
 public:
  virtual ~ControlRequestHandler() = default;

  // Called when the first client starts I/O; a non-zero status refuses it.
  virtual OSStatus OnStartIO();
  // Called when the last client stops I/O.
  virtual void OnStopIO();
  // Makes the object that stands for a new client.
  virtual std::shared_ptr<Client> OnAddClient(const ClientInfo& clientInfo);
  virtual void OnRemoveClient(std::shared_ptr<Client> client);
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_CONTROLREQUESTHANDLER_HPP_
