/*
 * Pins the software version and the rules for reading a version from plain text, from an
 * installer's file name and from a development override file. The rules build on one another: a
 * file name yields the text after its last "_v", that text yields three numbers, and an override
 * file yields a file name together with its version and download address. The override cases share
 * one parameterized test, which compares the result, the report lines and, on success, the filled
 * InstallerInfo.
 */
#include <core/version_keeper.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using JOX::VersionInfo;
using JOX::VersionKeeper;

TEST(VersionKeeper, SoftwareVersion)
{
    // The text and the numbers are compared separately, so a new version number means changing the
    // literals in all of these lines but the last.
    EXPECT_EQ(VersionKeeper::getVersionText(), "19.0.5973");
    EXPECT_EQ(VersionKeeper::getMajorVersionText(), "19");
    EXPECT_EQ(VersionKeeper::getMinorVersionText(), "0");
    EXPECT_EQ(VersionKeeper::getSoftwareVersion(), (VersionInfo{19, 0, 5973}));
    EXPECT_EQ(VersionKeeper::getSoftwareVersion().toString(), "19.0.5973");
    // 0xFFFE is 65534, close to the top of the 16-bit range, and must not be printed as -2.
    EXPECT_EQ((VersionInfo{1, 0xFFFE, 3}).toString(), "1.65534.3");
}

TEST(VersionKeeper, ParseVersionTakesTheLastThreePieces)
{
    struct Case {
        const char* text;
        bool ok;
        VersionInfo version;
    };
    const Case cases[] = {
        {"1.2.3.4", true, {2, 3, 4}}, {"1.2", false, {}},           {"1..3", true, {1, 0, 3}},
        {"a.b.c", true, {0, 0, 0}},   {"1.2.3.", true, {1, 2, 3}},  {"70000.1.2", true, {70000 % 65536, 1, 2}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // Starting from 7.7.7 shows that a refused text leaves the caller's version as it was; a
        // zero start could not tell that from a reset.
        VersionInfo version{7, 7, 7};
        EXPECT_EQ(VersionKeeper::parseVersion(version, c.text, '.'), c.ok) << c.text;
        EXPECT_EQ(version, (c.ok ? c.version : VersionInfo{7, 7, 7})) << c.text;
    }
}

TEST(VersionKeeper, VersionFromInstallerFileName)
{
    std::string text;
    // The name holds "_v" twice; the later one counts, and the extension is not part of the
    // version.
    EXPECT_TRUE(VersionKeeper::extractVersionText("Setup_v1_v2.3.4.zip", text));
    EXPECT_EQ(text, "2.3.4");
    VersionInfo version;
    EXPECT_TRUE(VersionKeeper::parseVersionFromFileName(version, "VexoSetup_v19.1.6000.exe", '.'));
    EXPECT_EQ(version, (VersionInfo{19, 1, 6000}));
    // The first name has no "_v" at all, and the second gives one number where three are needed.
    EXPECT_FALSE(VersionKeeper::parseVersionFromFileName(version, "VexoSetup.exe", '.'));
    EXPECT_FALSE(VersionKeeper::parseVersionFromFileName(version, "VexoSetup_v19", '.'));
}

TEST(VersionKeeper, JoinUrl)
{
    // One slash stands between the parts whether or not the base ends with one. If either part is
    // empty the result is empty, never half an address.
    EXPECT_EQ(JOX::joinUrl("https://h/d", "f.exe"), "https://h/d/f.exe");
    EXPECT_EQ(JOX::joinUrl("https://h/d/", "f.exe"), "https://h/d/f.exe");
    EXPECT_EQ(JOX::joinUrl("", "f.exe"), "");
    EXPECT_EQ(JOX::joinUrl("https://h", ""), "");
}

// One override file and its expected outcome. firstReport is only the beginning of the first line,
// because details such as a parser message may follow it.
struct OverrideCase {
    const char* name;
    const char* xml; // nullptr: no file
    bool ok;
    const char* firstReport;
};

// A complete override whose <base> element holds `depth` nested elements.
const char* deepOverride(int depth)
{
    // Static, because the case table keeps the returned pointer until the tests run. A second call
    // would replace the text behind the first pointer, so no more than one case can use this
    // function.
    static std::string text;
    text = "<swupgrade><base url=\"https://dl.example/v\">";
    for (int i = 0; i < depth; ++i)
        text += "<x>";
    for (int i = 0; i < depth; ++i)
        text += "</x>";
    text += "</base><windows file=\"VexoSetup_v19.1.6000.exe\"/></swupgrade>";
    return text.c_str();
}

class DevUpgradeOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(DevUpgradeOverride, ReadsOrReportsOnce)
{
    const OverrideCase& c = GetParam();
    vexo::test::TempFolder folder;
    const std::string path = folder.path() + "swupgrade.xml";
    if (c.xml)
        std::ofstream(path) << c.xml;
    JOX::InstallerInfo info;
    std::vector<std::string> reports;
    EXPECT_EQ(JOX::readDevUpgradeConfig(path, info, [&](const std::string& line) { reports.push_back(line); }), c.ok);
    ASSERT_FALSE(reports.empty());
    // rfind with position 0 can match only at the start of the line, which makes this a prefix
    // check.
    EXPECT_EQ(reports.front().rfind(c.firstReport, 0), 0u) << reports.front();
    // A readable override reports at least two lines, the chosen installer first and the skipped
    // version check last. A refused one stops after a single line.
    if (c.ok) {
        EXPECT_EQ(info.versionText, "19.1.6000");
        EXPECT_EQ(info.downloadUrl, "https://dl.example/v/VexoSetup_v19.1.6000.exe");
        EXPECT_EQ(info.installerFileName, "VexoSetup_v19.1.6000.exe");
        EXPECT_EQ(info.installerName, "VexoSetup_v19.1.6000");
        EXPECT_EQ(reports.back(), "Checking if it's a newer version - skipped!");
    } else {
        EXPECT_EQ(reports.size(), 1u);
    }
}

// The last argument names each test after its case, so case names have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevUpgradeOverride,
    ::testing::Values(
        OverrideCase{"Complete",
                     "<swupgrade><base url=\"https://dl.example/v\"/><windows file=\"VexoSetup_v19.1.6000.exe\"/>"
                     "</swupgrade>",
                     true, "Using installer from config file: "},
        OverrideCase{"Missing", nullptr, false, "Dev SW upgrade: failed to parse swupgrade.xml: "},
        OverrideCase{"Malformed", "<swupgrade><base", false, "Dev SW upgrade: failed to parse swupgrade.xml: "},
        OverrideCase{"NestedTooDeep", deepOverride(60000), false, "Dev SW upgrade: failed to parse swupgrade.xml: "},
        OverrideCase{"NoRoot", "<other/>", false, "Dev SW upgrade: missing root element <swupgrade>"},
        OverrideCase{"NoBase", "<swupgrade><windows file=\"S_v1.2.3.exe\"/></swupgrade>", false,
                     "Dev SW upgrade: <base url=\"...\"/> is required"},
        OverrideCase{"EmptyFile", "<swupgrade><base url=\"u\"/><windows file=\"\"/></swupgrade>", false,
                     "Dev SW upgrade: <windows file=\"...\"/> or <mac file=\"...\"/> is required"},
        OverrideCase{"TwoNumberVersion", "<swupgrade><base url=\"u\"/><windows file=\"S_v1.2.exe\"/></swupgrade>",
                     false, "Dev SW upgrade: could not parse version from installer file name"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
