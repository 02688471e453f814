// A client of a device: one process's connection to it, as the audio server
// introduces it.
#ifndef KD_PLATFORM_ASPL_CLIENT_HPP_
#define KD_PLATFORM_ASPL_CLIENT_HPP_

#include <CoreAudio/AudioServerPlugIn.h>
#include <sys/types.h>

namespace aspl {

struct ClientInfo {
  UInt32 ClientID = 0;
  pid_t ProcessID = 0;
};

class Client {
 public:
  explicit Client(const ClientInfo& info) : info_(info) {}
  virtual ~Client() = default;

  UInt32 GetClientID() const { return info_.ClientID; }
  pid_t GetProcessID() const { return info_.ProcessID; }

 private:
  ClientInfo info_;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_CLIENT_HPP_
