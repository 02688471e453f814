/*
 * Supplies the default behaviour of the I/O and control callbacks, which a driver overrides one by
 * one. The input read step produces silence, the three processing steps hand their frames to the
 * stream, and the two write steps drop what they are given. The control defaults let I/O start and
 * make a plain client object.
 */
#include <cstring>

#include <aspl/ControlRequestHandler.hpp>
#include <aspl/IORequestHandler.hpp>
#include <aspl/Stream.hpp>

namespace aspl {

void IORequestHandler::OnReadClientInput(const std::shared_ptr<Client>&,
                                         const std::shared_ptr<Stream>&, Float64, Float64,
                                         void* bytes, UInt32 bytesCount) {
  // Zero bytes read as 0.0 in Float32 and as zero in signed integer samples, so the client hears
  // silence. The length is in bytes, not frames.
  if (bytes != nullptr) std::memset(bytes, 0, bytesCount);
}

void IORequestHandler::OnProcessClientInput(const std::shared_ptr<Client>&,
                                            const std::shared_ptr<Stream>& stream, Float64, Float64,
                                            Float32* frames, UInt32 frameCount,
                                            UInt32 channelCount) {
  // Changes the frames in place through the stream's volume and mute controls; with neither
  // attached the samples stay as they were.
  stream->ApplyProcessing(frames, frameCount, channelCount);
}

void IORequestHandler::OnProcessClientOutput(const std::shared_ptr<Client>&,
                                             const std::shared_ptr<Stream>& stream, Float64,
                                             Float64, Float32* frames, UInt32 frameCount,
                                             UInt32 channelCount) {
  stream->ApplyProcessing(frames, frameCount, channelCount);
}

void IORequestHandler::OnWriteClientOutput(const std::shared_ptr<Client>&,
                                           const std::shared_ptr<Stream>&, Float64, Float64,
                                           const void*, UInt32) {}

void IORequestHandler::OnProcessMixedOutput(const std::shared_ptr<Stream>& stream, Float64, Float64,
                                            Float32* frames, UInt32 frameCount,
                                            UInt32 channelCount) {
  stream->ApplyProcessing(frames, frameCount, channelCount);
}

void IORequestHandler::OnWriteMixedOutput(const std::shared_ptr<Stream>&, Float64, Float64,
                                          const void*, UInt32) {}

OSStatus ControlRequestHandler::OnStartIO() {
  return kAudioHardwareNoError;
}

void ControlRequestHandler::OnStopIO() {}

std::shared_ptr<Client> ControlRequestHandler::OnAddClient(const ClientInfo& clientInfo) {
  // Makes a new object on each call, even when the same client information comes twice.
  return std::make_shared<Client>(clientInfo);
}

void ControlRequestHandler::OnRemoveClient(std::shared_ptr<Client>) {}

}  // namespace aspl
