#include "graph/enumerations.h"

namespace kelvarine::graph {
namespace {

constexpr std::array<std::string_view, 10> kNodeKindNames = {
    "physicalInput", "applicationInput", "systemAudioInput", "fileInput",       "mixBus",
    "monitorBus",    "effect",           "recorder",         "virtualEndpoint", "physicalOutput",
};

constexpr std::array<std::string_view, 11> kEffectKindNames = {
    "autoMic", "gain", "highPass",       "eq",    "deEsser",  "compressor",
    "limiter", "gate", "speechEnhancer", "delay", "polarity",
};

constexpr std::array<std::string_view, 2> kChannelLayoutNames = {"mono", "stereo"};

}  // namespace

std::span<const std::string_view> NodeKind::names() {
  return kNodeKindNames;
}
std::span<const std::string_view> EffectKind::names() {
  return kEffectKindNames;
}
std::span<const std::string_view> ChannelLayout::names() {
  return kChannelLayoutNames;
}

}  // namespace kelvarine::graph
