// The device queries against the simulated audio hardware, with its faults.
#include <CoreFoundation/CFBase.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/device_ids.h"
#include "common/string_property.h"
#include "sim/hardware.h"

namespace dortalune {
namespace {

constexpr OSStatus kWho = kAudioHardwareUnknownPropertyError;
constexpr OSStatus kBadObject = kAudioHardwareBadObjectError;

// Resets the simulation on both sides of each test and turns the plug-in's devices off, because
// the list cases compare the whole result with just the devices they added.
class DeviceQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::ShowPluginDevices(false);
  }
  void TearDown() override { sim::Reset(); }

  // The device goes in with kAudioObjectUnknown as its ID, and the ID that AddDevice returns is
  // the one the tests expect. The UID fails unless given, so a test about names need not mention
  // it.
  static AudioObjectID Add(sim::StringAnswer name,
                           sim::StringAnswer uid = sim::StringAnswer::Fails()) {
    return sim::AddDevice({kAudioObjectUnknown, std::move(name), std::move(uid)});
  }
};

// Every query asks in the global scope, of the main element, with no
// qualifier.
void ExpectQuery(const sim::HardwareCall& call, sim::HardwareCall::Kind kind, AudioObjectID object,
                 AudioObjectPropertySelector selector) {
  EXPECT_EQ(call.kind, kind);
  EXPECT_EQ(call.object, object);
  EXPECT_EQ(call.address.mSelector, selector);
  EXPECT_EQ(call.address.mScope, static_cast<UInt32>(kAudioObjectPropertyScopeGlobal));
  EXPECT_EQ(call.address.mElement, static_cast<UInt32>(kAudioObjectPropertyElementMain));
  EXPECT_EQ(call.qualifier_size, 0u);
  EXPECT_FALSE(call.has_qualifier);
}

void ExpectSystemDeviceList(const sim::HardwareCall& call, sim::HardwareCall::Kind kind) {
  ExpectQuery(call, kind, kAudioObjectSystemObject, kAudioHardwarePropertyDevices);
}

// One scenario of the two-query read. `ids` is looked at only when `error` is absent.
struct ListCase {
  // Also the suffix of the generated test's name, so it must be unique and use only characters
  // GoogleTest accepts there.
  std::string name;
  int devices;  // devices added before the read
  // The byte size the size query is made to report; absent leaves the simulation's own, four bytes
  // per device.
  std::optional<UInt32> reportedSize;
  int change;  // devices gained or lost between the two queries
  OSStatus sizeStatus;
  OSStatus dataStatus;
  // The expected IDs as indices of the added devices, -1 for an entry 0; or
  // the expected error.
  std::vector<int> ids;
  std::optional<DeviceListError> error;
  // The room in bytes offered to the data query, which also settles how many calls are expected.
  std::optional<UInt32> dataQuerySize;  // absent: no data query is made
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListCase; a failure then shows the case's name.
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds WithParamInterface rather than TestWithParam, because DeviceQueriesTest already derives
// from ::testing::Test and a second such base would be ambiguous.
class AllAudioDeviceIDsTest : public DeviceQueriesTest,
                              public ::testing::WithParamInterface<ListCase> {};

// Sets the simulation up from the case, makes a single read, then checks its outcome and the exact
// calls behind it.
TEST_P(AllAudioDeviceIDsTest, ReadsTheList) {
  const ListCase& c = GetParam();
  std::vector<AudioObjectID> added;
  for (int i = 0; i < c.devices; ++i) {
    added.push_back(Add(sim::StringAnswer::Text("Device " + std::to_string(i))));
  }
  sim::SetDeviceListReportedSize(c.reportedSize);
  sim::SetDeviceListChange(c.change);
  sim::SetDeviceListSizeStatus(c.sizeStatus);
  sim::SetDeviceListDataStatus(c.dataStatus);
  // Recording starts right before the read, because the number of calls is checked exactly.
  sim::RecordCalls(true);

  const auto result = allAudioDeviceIDs();

  if (c.error) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), *c.error);
  } else {
    ASSERT_TRUE(result.ok());
    std::vector<AudioObjectID> expected;
    // For three devices and the indices {0, 1, -1} this builds the first two IDs followed by 0,
    // the entry that was never filled.
    for (int index : c.ids) {
      expected.push_back(index < 0 ? AudioObjectID{kAudioObjectUnknown}
                                   : added[static_cast<size_t>(index)]);
    }
    EXPECT_EQ(result.value(), expected);
  }

  const auto calls = sim::RecordedCalls();
  // An assertion, since calls[0] and calls[1] are indexed below.
  ASSERT_EQ(calls.size(), c.dataQuerySize ? 2u : 1u);
  ExpectSystemDeviceList(calls[0], sim::HardwareCall::Kind::kSize);
  if (c.dataQuerySize) {
    ExpectSystemDeviceList(calls[1], sim::HardwareCall::Kind::kData);
    EXPECT_EQ(calls[1].data_size, *c.dataQuerySize);
  }
}

// Each ID takes four bytes, so three devices make 12. A reported 10 counts two IDs and offers 8; a
// reported 3 counts none, yet the data query is still made, with 0 bytes. A change of -1 on three
// devices keeps the offer at 12 and leaves the last entry 0, while a change of 3 on two devices
// still returns only the first two. The failing statuses include negative ones, so a check for
// positive values alone would not pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllAudioDeviceIDsTest,
    ::testing::Values(ListCase{"NoDevicesStillMakesTheDataQuery", 0, {}, 0, 0, 0, {}, {}, 0u},
                      ListCase{"DevicesInSystemOrder", 3, {}, 0, 0, 0, {0, 1, 2}, {}, 12u},
                      ListCase{"SizeOfTenBytesCountsTwo", 3, 10u, 0, 0, 0, {0, 1}, {}, 8u},
                      ListCase{"SizeBelowOneIdCountsNone", 3, 3u, 0, 0, 0, {}, {}, 0u},
                      ListCase{"ShrunkListLeavesZeroEntries", 3, {}, -1, 0, 0, {0, 1, -1}, {}, 12u},
                      ListCase{
                          "ListThatVanishedLeavesOnlyZeros", 2, {}, -2, 0, 0, {-1, -1}, {}, 8u},
                      ListCase{"GrownListIsCutToTheSizeQuery", 2, {}, 3, 0, 0, {0, 1}, {}, 8u},
                      ListCase{"FailedSizeQueryMakesNoDataQuery",
                               2,
                               {},
                               0,
                               kWho,
                               0,
                               {},
                               DeviceListError::sizeQueryFailed(kWho),
                               {}},
                      ListCase{"NegativeSizeStatusIsAFailure",
                               0,
                               {},
                               0,
                               -1,
                               0,
                               {},
                               DeviceListError::sizeQueryFailed(-1),
                               {}},
                      ListCase{"FailedDataQueryGivesNoList",
                               2,
                               {},
                               0,
                               0,
                               kBadObject,
                               {},
                               DeviceListError::dataQueryFailed(kBadObject),
                               8u},
                      ListCase{"FailedDataQueryCountsForNoDevices",
                               0,
                               {},
                               0,
                               0,
                               -50,
                               {},
                               DeviceListError::dataQueryFailed(-50),
                               0u}),
    [](const ::testing::TestParamInfo<ListCase>& param) { return param.param.name; });

// `expected` tells an absent text (std::nullopt) from one that is present but empty ("").
struct StringCase {
  std::string name;
  sim::StringAnswer answer;
  std::optional<std::string> expected;
};

void PrintTo(const StringCase& c, std::ostream* os) {
  *os << c.name;
}

class StringPropertyTest : public DeviceQueriesTest,
                           public ::testing::WithParamInterface<StringCase> {};

// The same answer serves once as a name and once as a UID, on two devices whose other property
// fails. Reading the wrong property would therefore give no text where one is expected.
TEST_P(StringPropertyTest, ReadsNameAndUID) {
  const StringCase& c = GetParam();
  const AudioObjectID named = Add(c.answer);
  const AudioObjectID withUid = Add(sim::StringAnswer::Fails(), c.answer);
  sim::RecordCalls(true);

  EXPECT_EQ(stringProperty(named, kAudioObjectPropertyName), c.expected);
  EXPECT_EQ(stringProperty(withUid, kAudioDevicePropertyDeviceUID), c.expected);

  const auto calls = sim::RecordedCalls();
  // One call per read: the value is known to be a single CFStringRef, so no size query comes
  // first.
  ASSERT_EQ(calls.size(), 2u);
  ExpectQuery(calls[0], sim::HardwareCall::Kind::kData, named, kAudioObjectPropertyName);
  ExpectQuery(calls[1], sim::HardwareCall::Kind::kData, withUid, kAudioDevicePropertyDeviceUID);
  // The room offered is that of the reference, not of the characters it leads to.
  for (const auto& call : calls) EXPECT_EQ(call.data_size, sizeof(CFStringRef));
}

// Marks the line between empty and absent: success with an empty string, or with no string at all,
// gives "", while a failing status gives std::nullopt. The other texts must come back byte for
// byte, including leading spaces, a trailing tab and multi-byte UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringPropertyTest,
    ::testing::Values(
        StringCase{"Text", sim::StringAnswer::Text("Kelvarine Virtual Mic"),
                   "Kelvarine Virtual Mic"},
        StringCase{"TextIsNotTrimmedOrFolded", sim::StringAnswer::Text("  In/Out MIC \t"),
                   "  In/Out MIC \t"},
        StringCase{"NonAsciiText", sim::StringAnswer::Text("Mikrofon \xc3\xa9 \xf0\x9f\x8e\xa4"),
                   "Mikrofon \xc3\xa9 \xf0\x9f\x8e\xa4"},
        StringCase{"EmptyText", sim::StringAnswer::Text(""), ""},
        StringCase{"SuccessWithoutStringIsEmptyText", sim::StringAnswer::NoString(), ""},
        StringCase{"UnansweredIsAbsent", sim::StringAnswer::Fails(), std::nullopt},
        StringCase{"AnyFailingStatusIsAbsent", sim::StringAnswer::Fails(-1), std::nullopt}),
    [](const ::testing::TestParamInfo<StringCase>& param) { return param.param.name; });

TEST_F(DeviceQueriesTest, ObjectsWithoutThePropertyGiveNoText) {
  const AudioObjectID device = Add(sim::StringAnswer::Text("Named"));
  struct Query {
    AudioObjectID object;
    AudioObjectPropertySelector selector;
  };
  // The pairs fail for different reasons: the unknown object, a system object asked for a UID, an
  // ID that was never added (device + 1000), and a real device asked for a property other than its
  // name or UID.
  for (const Query q : {Query{kAudioObjectUnknown, kAudioObjectPropertyName},
                        Query{kAudioObjectUnknown, kAudioDevicePropertyDeviceUID},
                        Query{kAudioObjectSystemObject, kAudioDevicePropertyDeviceUID},
                        Query{device + 1000, kAudioObjectPropertyName},
                        Query{device, kAudioObjectPropertyManufacturer}}) {
    EXPECT_EQ(stringProperty(q.object, q.selector), std::nullopt)
        << "object " << q.object << " selector " << q.selector;
  }
}

TEST_F(DeviceQueriesTest, ReleasesTheStringExactlyOnce) {
  const AudioObjectID device = Add(sim::StringAnswer::Text("Counted"));
  // The read has to succeed before the count below says anything about its release.
  ASSERT_EQ(stringProperty(device, kAudioObjectPropertyName), "Counted");
  // Only the simulation's own reference is left.
  const CFStringRef handedOut = sim::LastHandedOutString();
  ASSERT_NE(handedOut, nullptr);
  // A read that forgot its release would leave the count above 1.
  EXPECT_EQ(CFGetRetainCount(handedOut), 1);
}

// The devices of the loaded virtual microphone plug-in, read as any client
// reads them.
TEST(PluginDeviceQueriesTest, VirtualMicrophoneReadsUnchanged) {
  // This test does not use DeviceQueriesTest, whose SetUp would hide the plug-in's devices.
  sim::Reset();
  const auto devices = allAudioDeviceIDs();
  ASSERT_TRUE(devices.ok());
  int found = 0;
  for (const AudioObjectID device : devices.value()) {
    // An absent UID compares unequal to the text, so devices without one are skipped too.
    if (stringProperty(device, kAudioDevicePropertyDeviceUID) != "com.dortalune.audio.virtualmic") {
      continue;
    }
    ++found;
    EXPECT_EQ(stringProperty(device, kAudioObjectPropertyName), "Kelvarine Virtual Mic");
  }
  // Counting instead of stopping at the first match makes a microphone that is listed twice fail
  // as well as one that is missing.
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace dortalune
