// dortalune-helper as the host application meets it: the built program, run
// on the simulated audio system set up through its environment.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "json_rows.h"
#include "testing/subprocess.h"

namespace dortalune {
namespace {

using testing::JsonRow;
using Env = std::map<std::string, std::optional<std::string>>;

// Runs the helper to its end with empty standard input. `env` is laid over this process's
// environment rather than replacing it, since clear_env stays false; an entry of std::nullopt
// removes that variable.
kd::testing::ProcessResult RunHelper(Env env, std::vector<std::string> args = {}) {
  kd::testing::ProcessOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  return kd::testing::RunProcess(HELPER_BIN, "", options);
}

// The simulated system without plug-ins, plus the given settings.
Env NoPlugins(Env more) {
  // Assigned last, so it wins over an entry of the same name in `more`, which is a copy and leaves
  // the caller's map as it was.
  more["DORTALUNE_SIM_PLUGIN_DIR"] = "none";
  return more;
}

// The rows of a run that succeeded: status 0, nothing on standard error and
// one JSON array that ends the output; nullopt, with the failures reported,
// otherwise.
std::optional<std::vector<JsonRow>> SucceededRows(const kd::testing::ProcessResult& result) {
  // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in a
  // function that returns a value.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  // empty() is tested first, since back() on an empty string is undefined. Looking at the very
  // last character also catches a final newline.
  if (result.out.empty() || result.out.back() != ']') {
    ADD_FAILURE() << "the output does not end with the array's ]:\n" << result.out;
    return std::nullopt;
  }
  std::string why;
  auto rows = testing::parseJsonRows(result.out, &why);
  if (!rows) ADD_FAILURE() << why << "\n" << result.out;
  // A wrong status or text on standard error has been reported by now but does not hold the rows
  // back; only output that cannot be parsed gives std::nullopt here.
  return rows;
}

// Takes the ID as text because the program prints it as a JSON string.
JsonRow Row(std::string id, std::string name, std::string uid) {
  return {{"id", std::move(id)}, {"name", std::move(name)}, {"uid", std::move(uid)}};
}

// `env` holds only the case's own settings, as the test adds the one that keeps plug-ins out. An
// empty `rows` vector and std::nullopt differ: the first expects success with an empty array, the
// second a failed run.
struct HelperCase {
  std::string name;
  Env env;
  std::vector<std::string> args;
  // The rows printed, or nullopt when the program must fail with status 1
  // and print nothing.
  std::optional<std::vector<JsonRow>> rows;
};

// Makes GoogleTest show a failing case by its name; it must share the namespace of HelperCase to
// be found.
void PrintTo(const HelperCase& c, std::ostream* os) {
  *os << c.name;
}

class DeviceListProgramTest : public ::testing::TestWithParam<HelperCase> {};

TEST_P(DeviceListProgramTest, PrintsTheDevices) {
  const HelperCase& c = GetParam();
  const auto result = RunHelper(NoPlugins(c.env), c.args);
  // A failed run is checked for silence on both streams and is never parsed.
  if (!c.rows) {
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    return;
  }
  const auto rows = SucceededRows(result);
  // Fatal, because rows is dereferenced next.
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, *c.rows);
}

// In the order case 41 "Zeta" comes before 7 "Alpha", so sorting by ID or by name would fail. A
// property whose setting is missing and one with a failing status read alike: "Unknown" for a
// name, "" for a UID. A name that succeeds without a string stays "". The ID 4294967295 is the
// largest UInt32 and would print as -1 if it passed through a signed 32-bit type. With a list
// change of -1, two entries are counted but one is filled, and the other prints as the row "0",
// "Unknown", "".
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceListProgramTest,
    ::testing::Values(
        HelperCase{"NoDevices", {}, {}, std::vector<JsonRow>{}},
        HelperCase{"DevicesInSystemOrder",
                   {{"DORTALUNE_SIM_DEVICE_1_ID", "41"},
                    {"DORTALUNE_SIM_DEVICE_1_NAME", "Zeta"},
                    {"DORTALUNE_SIM_DEVICE_1_UID", "z"},
                    {"DORTALUNE_SIM_DEVICE_2_ID", "7"},
                    {"DORTALUNE_SIM_DEVICE_2_NAME", "Alpha"},
                    {"DORTALUNE_SIM_DEVICE_2_UID", "a"}},
                   {},
                   std::vector<JsonRow>{Row("41", "Zeta", "z"), Row("7", "Alpha", "a")}},
        HelperCase{"UnreadableNameAndUID",
                   {{"DORTALUNE_SIM_DEVICE_1_ID", "5"},
                    {"DORTALUNE_SIM_DEVICE_1_UID", "only-uid"},
                    {"DORTALUNE_SIM_DEVICE_2_ID", "6"},
                    {"DORTALUNE_SIM_DEVICE_2_NAME", "Only Name"},
                    {"DORTALUNE_SIM_DEVICE_3_ID", "8"},
                    {"DORTALUNE_SIM_DEVICE_3_NAME_STATUS", "-1"},
                    {"DORTALUNE_SIM_DEVICE_3_UID_STATUS", "560947818"}},
                   {},
                   std::vector<JsonRow>{Row("5", "Unknown", "only-uid"), Row("6", "Only Name", ""),
                                        Row("8", "Unknown", "")}},
        HelperCase{"NameWithoutStringIsEmptyNotUnknown",
                   {{"DORTALUNE_SIM_DEVICE_1_ID", "9"},
                    {"DORTALUNE_SIM_DEVICE_1_NAME_NO_STRING", "1"},
                    {"DORTALUNE_SIM_DEVICE_1_UID", ""}},
                   {},
                   std::vector<JsonRow>{Row("9", "", "")}},
        HelperCase{"TextsWithSlashQuoteAndUnicodeReadBack",
                   {{"DORTALUNE_SIM_DEVICE_1_ID", "10"},
                    {"DORTALUNE_SIM_DEVICE_1_NAME", "In/Out \"Mic\" \xc3\xa9\xf0\x9f\x8e\xa4"},
                    {"DORTALUNE_SIM_DEVICE_1_UID", "com.example/mic\\1"}},
                   {},
                   std::vector<JsonRow>{
                       Row("10", "In/Out \"Mic\" \xc3\xa9\xf0\x9f\x8e\xa4", "com.example/mic\\1")}},
        HelperCase{"LargestID",
                   {{"DORTALUNE_SIM_DEVICE_1_ID", "4294967295"},
                    {"DORTALUNE_SIM_DEVICE_1_NAME", "Top"},
                    {"DORTALUNE_SIM_DEVICE_1_UID", "top"}},
                   {},
                   std::vector<JsonRow>{Row("4294967295", "Top", "top")}},
        HelperCase{"ShrunkListGivesRowsOfZero",
                   {{"DORTALUNE_SIM_DEVICE_1_ID", "11"},
                    {"DORTALUNE_SIM_DEVICE_1_NAME", "Stays"},
                    {"DORTALUNE_SIM_DEVICE_1_UID", "stays"},
                    {"DORTALUNE_SIM_DEVICE_2_ID", "12"},
                    {"DORTALUNE_SIM_DEVICE_2_NAME", "Goes"},
                    {"DORTALUNE_SIM_DEVICE_2_UID", "goes"},
                    {"DORTALUNE_SIM_DEVICE_LIST_CHANGE", "-1"}},
                   {},
                   std::vector<JsonRow>{Row("11", "Stays", "stays"), Row("0", "Unknown", "")}},
        HelperCase{"ArgumentsChangeNothing",
                   {{"DORTALUNE_SIM_DEVICE_1_ID", "3"},
                    {"DORTALUNE_SIM_DEVICE_1_NAME", "Mic"},
                    {"DORTALUNE_SIM_DEVICE_1_UID", "mic"}},
                   {"--device-uid", "x", "-h"},
                   std::vector<JsonRow>{Row("3", "Mic", "mic")}},
        HelperCase{"UnreadableListSize",
                   {{"DORTALUNE_SIM_DEVICE_1_NAME", "Mic"},
                    {"DORTALUNE_SIM_DEVICE_LIST_SIZE_STATUS", "2003332927"}},
                   {},
                   std::nullopt},
        HelperCase{"UnreadableListData",
                   {{"DORTALUNE_SIM_DEVICE_1_NAME", "Mic"},
                    {"DORTALUNE_SIM_DEVICE_LIST_DATA_STATUS", "-1"}},
                   {},
                   std::nullopt}),
    [](const ::testing::TestParamInfo<HelperCase>& param) { return param.param.name; });

// Compares the raw text, because rows that have been parsed no longer show indentation, the spaces
// around the colon or how a slash was escaped.
TEST(DeviceListProgramFormatTest, PrettyPrintedWithEscapedSlashAndNoFinalNewline) {
  const auto result = RunHelper(NoPlugins({{"DORTALUNE_SIM_DEVICE_1_ID", "42"},
                                           {"DORTALUNE_SIM_DEVICE_1_NAME", "A/B"},
                                           {"DORTALUNE_SIM_DEVICE_1_UID", "u/1"}}));
  EXPECT_EQ(result.exit_code, 0);
  // In this literal "\\/" stands for a backslash and a slash, so the name A/B has to be printed as
  // A\/B.
  EXPECT_EQ(result.out,
            "[\n  {\n    \"id\" : \"42\",\n    \"name\" : \"A\\/B\",\n    \"uid\" : \"u\\/1\"\n  "
            "}\n]");
}

TEST(DeviceListProgramFormatTest, EmptyListIsAnEmptyArray) {
  const auto result = RunHelper(NoPlugins({}));
  EXPECT_EQ(result.exit_code, 0);
  // One line feed belongs to the opening bracket and the other to the closing one, with nothing
  // between them.
  EXPECT_EQ(result.out, "[\n\n]");
}

// Leaves NoPlugins out and removes the plug-in directory variable, so a value inherited from the
// surrounding environment cannot change which plug-ins load.
TEST(DeviceListProgramPluginTest, ListsTheVirtualMicrophone) {
  // The simulated system's default: the built plug-ins are loaded.
  const auto result = RunHelper({{"DORTALUNE_SIM_PLUGIN_DIR", std::nullopt}});
  const auto rows = SucceededRows(result);
  ASSERT_TRUE(rows);
  int found = 0;
  for (const JsonRow& row : *rows) {
    // Exactly three members: a further key would fail even though the lookups below would still
    // work.
    ASSERT_EQ(row.size(), 3u);
    const std::string& id = row.at("id");
    EXPECT_FALSE(id.empty());
    // Decimal digits only, so a sign, a space or a hexadecimal form is refused.
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    // Other devices may be listed as well; they only have to pass the ID checks above.
    if (row.at("uid") == "com.dortalune.audio.virtualmic") {
      ++found;
      EXPECT_EQ(row.at("name"), "Kelvarine Virtual Mic");
      // 0 is kAudioObjectUnknown, the value of an entry the system did not fill, and never the ID
      // of a real device.
      EXPECT_NE(id, "0");
    }
  }
  // Fails both when the microphone is missing and when it is listed more than once.
  EXPECT_EQ(found, 1) << result.out;
}

}  // namespace
}  // namespace dortalune
