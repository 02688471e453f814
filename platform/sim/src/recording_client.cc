/*
 * Attaches recording clients to a device and, on each cycle, pulls its input through the shared
 * host. Open registers a started client in a process-wide table keyed by device; RecordCycle walks
 * that table and has each client of the device record one block. A block goes to the client's sink
 * if it has one, otherwise it piles up until Take collects it. One mutex guards the table and is
 * held for the whole cycle, so a sink must not open or destroy a client: that would deadlock.
 */
#include "sim/recording_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "sim/plugin_host.h"

namespace sim {
namespace {

// The clients of each device, for the output units' cycles.
struct Clients {
  std::mutex mutex;
  std::multimap<AudioObjectID, RecordingClient*> by_device;
};

Clients& TheClients() {
  // Never freed, so a client destroyed during process exit still finds the table.
  static Clients* clients = new Clients();
  return *clients;
}

void WriteAll(int fd, std::span<const Float32> samples) {
  const auto* bytes = reinterpret_cast<const char*>(samples.data());
  size_t left = samples.size_bytes();
  while (left > 0) {
    // A write may accept only part of the block, so the loop advances by what was taken. An
    // interrupted write is retried; another error drops the rest of the block.
    const ssize_t n = ::write(fd, bytes, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

std::unique_ptr<RecordingClient> RecordingClient::Open(AudioObjectID device, BlockSink sink) {
  PluginHost& host = SharedPluginHost();
  if (!host.HasObject(device) || !host.InputStream(device)) return nullptr;
  const UInt32 client_id = host.NewObjectID();
  if (host.AddClient(device, client_id) != noErr) return nullptr;
  if (host.StartIO(device, client_id) != noErr) {
    host.RemoveClient(device, client_id);
    return nullptr;
  }
  std::unique_ptr<RecordingClient> client(new RecordingClient(device, client_id, std::move(sink)));
  Clients& clients = TheClients();
  std::lock_guard<std::mutex> lock(clients.mutex);
  // Registered last, so no cycle can reach a client whose IO has not started.
  clients.by_device.emplace(device, client.get());
  return client;
}

RecordingClient::RecordingClient(AudioObjectID device, UInt32 client_id, BlockSink sink)
    : device_(device), client_id_(client_id), sink_(std::move(sink)) {}

RecordingClient::~RecordingClient() {
  {
    // Leaves the table before stopping IO. Taking the lock waits for a running cycle to finish, so
    // none can call Record on a dying client.
    Clients& clients = TheClients();
    std::lock_guard<std::mutex> lock(clients.mutex);
    auto [first, last] = clients.by_device.equal_range(device_);
    for (auto it = first; it != last; ++it) {
      if (it->second == this) {
        clients.by_device.erase(it);
        break;
      }
    }
  }
  PluginHost& host = SharedPluginHost();
  host.StopIO(device_, client_id_);
  host.RemoveClient(device_, client_id_);
}

std::vector<Float32> RecordingClient::Take() {
  std::lock_guard<std::mutex> lock(kept_mutex_);
  return std::exchange(kept_, {});
}

void RecordingClient::Record(Float64 sample_time, UInt32 frames) {
  // The buffer only grows: after a 512-frame cycle, a 256-frame one reuses its first 256 samples.
  if (block_.size() < frames) block_.resize(frames);
  std::span<Float32> block(block_.data(), frames);
  // Samples the cycle leaves unwritten stay silent instead of repeating the previous block.
  std::fill(block.begin(), block.end(), 0.0f);
  SharedPluginHost().RunInputCycle(device_, client_id_, sample_time, block);
  if (sink_) {
    sink_(block);
    return;
  }
  std::lock_guard<std::mutex> lock(kept_mutex_);
  kept_.insert(kept_.end(), block.begin(), block.end());
}

void RecordingClient::RecordCycle(AudioObjectID device, Float64 sample_time, UInt32 frames) {
  Clients& clients = TheClients();
  std::lock_guard<std::mutex> lock(clients.mutex);
  auto [first, last] = clients.by_device.equal_range(device);
  for (auto it = first; it != last; ++it) it->second->Record(sample_time, frames);
}

void StartEnvironmentRecording() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* path = std::getenv("DORTALUNE_SIM_RECORD_FILE");
    if (path == nullptr || *path == '\0') return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::fprintf(stderr, "simulation: cannot open DORTALUNE_SIM_RECORD_FILE %s\n", path);
      std::exit(125);
    }
    auto device = SharedPluginHost().FindDeviceByUID("com.dortalune.audio.virtualmic");
    // This still completes the once-call, so the device must exist before the first call; later
    // calls do nothing.
    if (!device) return;
    // Lives until the process ends, like the recording application would.
    static RecordingClient* const recorder =
        RecordingClient::Open(*device, [fd](std::span<const Float32> block) {
          WriteAll(fd, block);
        }).release();
    (void)recorder;
  });
}

}  // namespace sim
