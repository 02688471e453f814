// The device list's rows, built from the simulated hardware's devices.
#include "device-list/device_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/hardware.h"

namespace dortalune {
namespace {

using sim::StringAnswer;

// Checks both the rows and the property reads behind them, so a change in read order or an extra
// query fails here even when the rows stay right.
TEST(DeviceRowsTest, NameThenUIDOfEachDeviceInTurnWithTheirFallbacks) {
  sim::Reset();
  sim::ShowPluginDevices(false);
  const AudioObjectID named =
      sim::AddDevice({kAudioObjectUnknown, StringAnswer::Text("Mic"), StringAnswer::Text("m")});
  const AudioObjectID broken =
      sim::AddDevice({kAudioObjectUnknown, StringAnswer::Fails(), StringAnswer::Fails(-1)});
  // A name answer that holds no string is expected as an empty name, while a failed one becomes
  // "Unknown".
  const AudioObjectID empty =
      sim::AddDevice({kAudioObjectUnknown, StringAnswer::NoString(), StringAnswer::Text("")});
  // kAudioObjectUnknown still has to yield a row, with id 0 and both fallbacks, rather than being
  // left out.
  const std::vector<AudioObjectID> devices = {named, broken, kAudioObjectUnknown, empty};
  sim::RecordCalls(true);

  const std::vector<JsonStringObject> rows = deviceRows(devices);

  const auto id = [](AudioObjectID device) { return std::to_string(device); };
  EXPECT_EQ(rows, (std::vector<JsonStringObject>{
                      {{"id", id(named)}, {"name", "Mic"}, {"uid", "m"}},
                      {{"id", id(broken)}, {"name", "Unknown"}, {"uid", ""}},
                      {{"id", "0"}, {"name", "Unknown"}, {"uid", ""}},
                      {{"id", id(empty)}, {"name", ""}, {"uid", ""}},
                  }));
  const auto calls = sim::RecordedCalls();
  // A wrong count ends the test here, before the loop could index devices past its end.
  ASSERT_EQ(calls.size(), 2 * devices.size());
  // Calls come in pairs, so i = 5 means devices[2] and, being odd, its UID.
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].object, devices[i / 2]) << i;
    const AudioObjectPropertySelector selector =
        i % 2 == 0 ? AudioObjectPropertySelector{kAudioObjectPropertyName}
                   : AudioObjectPropertySelector{kAudioDevicePropertyDeviceUID};
    EXPECT_EQ(calls[i].address.mSelector, selector) << i;
  }
  sim::Reset();
}

}  // namespace
}  // namespace dortalune
