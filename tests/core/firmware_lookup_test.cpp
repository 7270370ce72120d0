// Hardware types and the firmware-file search against a small fixture tree in
// this process's data folder (deploy/config/*.xml and hw/). Each case writes
// its fixture before the first query reads the deployment folder.
#include <core/connection/connection_entry.h>
#include <core/jox_config_manager.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using JOX::JOXConfigManager;
using vexo::test::dataFolder;
using vexo::test::writeDataFile;

// The tests compare names and paths and not contents, so the same line serves for each file.
void touchFirmware(const std::string& name)
{
    writeDataFile("hw/" + name, ":00000001FF\n");
}

// Wraps the body as the entry of one vendor. The id decides whose units or versions the body
// describes, so tests can set vendor 1 against others.
std::string vendorFile(int id, const std::string& body)
{
    return "<vexo-vendor-config version=\"1\"><vendor id=\"" + std::to_string(id) + "\" name=\"acme\">" + body +
           "</vendor></vexo-vendor-config>";
}

TEST(UnitNames, BuiltInNamesDescriptionsAndMicrocontrollers)
{
    // The last argument chooses between the display name and the lower-case form that also begins
    // the firmware file names, such as _vorda_v19-0-5973.hex.
    EXPECT_EQ(JOXConfigManager::getUnitName(1, 1, false, true), "_VORDA");
    EXPECT_EQ(JOXConfigManager::getUnitName(1, 1, false, false), "_vorda");
    EXPECT_EQ(JOXConfigManager::getUnitName(1, 12, false, true), "vtRandel");
    EXPECT_EQ(JOXConfigManager::getUnitName(1, 12, true, false), "vtran_del");
    EXPECT_EQ(JOXConfigManager::getUnitName(1, 21, false, true), "_VORDAIOUSB");
    // There are two kinds of unknown: a type missing from the built-in table of vendor 1, and
    // below it a vendor without such a table.
    EXPECT_EQ(JOXConfigManager::getUnitName(1, 30, false, false), "UNKNOWN_NOT_FOUND");
    EXPECT_EQ(JOXConfigManager::getUnitName(7, 3, false, false), "UNKNOWN");
    EXPECT_EQ(JOXConfigManager::getUnitDescription(1, 15), "Vantage tone 52");
    EXPECT_EQ(JOXConfigManager::getUnitDescription(1, 99), "UNKNOWN_NOT_FOUND");
    EXPECT_EQ(JOXConfigManager::getUnitDescription(2, 1), "DESCRIPTION_UNKNOWN");
    EXPECT_EQ(JOXConfigManager::getMCUType(1, 4), JOX::McuType::None);
    EXPECT_EQ(JOXConfigManager::getMCUType(1, 10), JOX::McuType::None);
    EXPECT_EQ(JOXConfigManager::getMCUType(1, 22), JOX::McuType::Stm32H7S7L8H6H);
    EXPECT_EQ(JOXConfigManager::getMCUType(1, 3), JOX::McuType::AtXmega256A3U);
    EXPECT_EQ(JOXConfigManager::getMCUType(1, 40), JOX::McuType::None);
    const auto supported = JOXConfigManager::getSupportedHWTypes();
    // Vectors compare element by element, so the order of the types is part of the result, and it
    // is not sorted by number.
    EXPECT_EQ(supported.at(1),
              (std::vector<std::uint16_t>{3, 5, 2, 9, 8, 13, 14, 18, 1, 11, 12, 15, 16, 19, 17, 20, 24}));
}

TEST(UnitNames, DeploymentTextsTakePrecedenceExceptOwnNames)
{
    // Type 15 tries to change name, description and device; type 2 repeats the device in lower
    // case, the one spelling that is recognised.
    writeDataFile("deploy/config/own.xml",
                  vendorFile(1, "<units><unit hw-type=\"15\" name=\"Renamed\" description=\"Custom\" dev=\"ATSAM3X8C\"/>"
                                "<unit hw-type=\"2\" dev=\"atsam3x8c\"/></units>"));
    writeDataFile("deploy/config/other.xml", vendorFile(2, "<units><unit hw-type=\"3\" name=\"Acme\"/></units>"));
    // The name "Renamed" is ignored because vendor 1 has names of its own, whereas the description
    // of the same entry is used.
    EXPECT_EQ(JOXConfigManager::getUnitName(1, 15, false, false), "vt52");
    EXPECT_EQ(JOXConfigManager::getUnitDescription(1, 15), "Custom");
    EXPECT_EQ(JOXConfigManager::getMCUType(1, 15), JOX::McuType::None) << "case-sensitive device names";
    EXPECT_EQ(JOXConfigManager::getMCUType(1, 2), JOX::McuType::AtSam3X8C);
    // Vendor 2 has no built-in name to protect, so the name from its entry is returned.
    EXPECT_EQ(JOXConfigManager::getUnitName(2, 3, true, true), "Acme");
}

TEST(VersionValidity, WithoutDeploymentTheSoftwareVersionDecides)
{
    // Without an entry the unit has to match 19.0.5973 in each part; one build lower is refused as
    // well, whatever the last argument.
    EXPECT_TRUE(JOXConfigManager::isVersionValid(1, 3, 0, {19, 0, 5973}, false));
    EXPECT_FALSE(JOXConfigManager::isVersionValid(1, 3, 0, {19, 1, 5973}, false));
    EXPECT_FALSE(JOXConfigManager::isVersionValid(1, 3, 0, {19, 0, 5972}, true));
    // 0xFFFE in the version that is asked about matches anything in that part, here even with the
    // last argument false.
    EXPECT_TRUE(JOXConfigManager::isVersionValid(1, 3, 0, {19, 0, 0xFFFE}, false));
    EXPECT_TRUE(JOXConfigManager::isVersionValid(1, 3, 0, {0xFFFE, 0, 5973}, false));
    // Only vendor 1 may fall back on the software version, so the same numbers fail for vendor 2.
    EXPECT_FALSE(JOXConfigManager::isVersionValid(2, 3, 0, {19, 0, 5973}, true));

    JOX::ConnectionEntry unit;
    unit.setVendorId(1);
    unit.setHWType(5);
    unit.setVersion(19, 0, 5973, 1);
    EXPECT_TRUE(JOXConfigManager::isUnitVersionValid(unit, false));
}

TEST(VersionValidity, DeploymentEntryWithAndWithoutWildcards)
{
    // The host build "*" lets the entry apply to the running build. From then on 2.3.4 is the
    // expected version, in place of that of the software.
    writeDataFile("deploy/config/v.xml",
                  vendorFile(1, "<versions><vexo-host major=\"19\" minor=\"0\" build=\"*\">"
                                "<unit hw-type=\"3\"><firmware major=\"2\" minor=\"3\" build=\"4\" path=\"hw/t.hex\"/>"
                                "</unit></vexo-host></versions>"));
    EXPECT_TRUE(JOXConfigManager::isVersionValid(1, 3, 0, {2, 3, 4}, false));
    EXPECT_FALSE(JOXConfigManager::isVersionValid(1, 3, 0, {2, 3, 5}, false));
    EXPECT_FALSE(JOXConfigManager::isVersionValid(1, 3, 0, {2, 3, 5}, true));
    // With an entry, 0xFFFE counts as a wildcard only if the last argument is true. Without one,
    // as in the test above, it was accepted with false.
    EXPECT_TRUE(JOXConfigManager::isVersionValid(1, 3, 0, {2, 3, 0xFFFE}, true));
    EXPECT_FALSE(JOXConfigManager::isVersionValid(1, 3, 0, {2, 3, 0xFFFE}, false));
}

TEST(FirmwareSearch, ExactSoftwareVersionFileComesFirst)
{
    touchFirmware("_vorda_v19-0-5973.hex");
    // A higher build than the exact one, so a search that simply took the newest file would fail
    // here.
    touchFirmware("_vorda_v19-0-9000.hex");
    std::string firmware;
    std::string conditional;
    std::vector<std::string> messages;
    ASSERT_TRUE(JOXConfigManager::getFirmwareFiles(1, 1, 0, firmware, conditional, messages));
    EXPECT_EQ(firmware, dataFolder() + "hw/_vorda_v19-0-5973.hex");
    EXPECT_EQ(conditional, "");
    EXPECT_EQ(messages.front(), "Firmware file: " + firmware);
}

TEST(FirmwareSearch, NewestFileWhenTheExactOneIsMissing)
{
    // Parts compare as numbers from left to right: 19-0-12 beats 19-0-1, and both beat 18-5-100.
    // The v20 and v21 names would win but don't hold three numbers, and _ulvane belongs to another
    // type.
    for (const char* name : {"_vorda_v18-5-100.hex", "_vorda_v19-0-1.hex", "_vorda_v19-0-12.hex",
                             "_vorda_v19-0-012.hex", "_vorda_v20-x-1.hex", "_vorda_v21.hex", "_ulvane_v30-0-0.hex"})
        touchFirmware(name);
    std::string path;
    ASSERT_TRUE(JOXConfigManager::getLatestFirmwarePath(1, 1, path));
    // 012 and 12 are the same number, yet the result has the plain spelling, as the name is built
    // again from the numbers.
    EXPECT_EQ(path, dataFolder() + "hw/_vorda_v19-0-12.hex");
    EXPECT_FALSE(JOXConfigManager::getLatestFirmwarePath(2, 1, path)) << "other vendors need a deployment entry";
}

TEST(FirmwareSearch, BestCandidateMustExistUnderItsRebuiltName)
{
    touchFirmware("_tolvi_v19-0-1.hex");
    // Version 19-0-7 wins the comparison despite the .bak ending, but _tolvi_v19-0-7.hex does not
    // exist. The search then fails and does not go back to 19-0-1.
    touchFirmware("_tolvi_v19-0-7.hex.bak");
    std::string path;
    EXPECT_FALSE(JOXConfigManager::findLatestFirmwareFile("_tolvi_v", "hex", path));
    EXPECT_EQ(path, "");
}

TEST(FirmwareSearch, MainVersionFileIsTheLastFallback)
{
    // A name without a build number is no candidate for the newest-file search, so it is found
    // only by the later step that asks for 19-0.
    touchFirmware("_fennik_v19-0.hex");
    std::string firmware;
    std::string conditional;
    std::vector<std::string> messages;
    ASSERT_TRUE(JOXConfigManager::getFirmwareFiles(1, 5, 0, firmware, conditional, messages));
    EXPECT_EQ(firmware, dataFolder() + "hw/_fennik_v19-0.hex");
    EXPECT_EQ(messages.front(), "There is no version configured for this release: 19.0.5973, checking latest version...");
}

TEST(FirmwareSearch, NothingFoundIsReported)
{
    // The folder exists but is empty, so the failure comes from the missing match and not from a
    // missing folder.
    std::filesystem::create_directories(dataFolder() + "hw");
    std::string firmware;
    std::string conditional;
    std::vector<std::string> messages;
    EXPECT_FALSE(JOXConfigManager::getFirmwareFiles(1, 2, 3, firmware, conditional, messages));
    // Has to stop the test on failure, since the next line reads the second message by index.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "No firmware file found for vendor: 1, hwType: 2, hwName: _ulvane,hwVersion: 3");
}

TEST(FirmwareSearch, ConditionalFpgaImageForAdatTypes)
{
    touchFirmware("_vordaio_adat_v19-0-5973.hex");
    std::string firmware;
    std::string conditional;
    std::vector<std::string> messages;
    // The conditional image is optional: without it the call still succeeds, leaves the path empty
    // and says so in the messages.
    ASSERT_TRUE(JOXConfigManager::getFirmwareFiles(1, 23, 0, firmware, conditional, messages));
    EXPECT_EQ(conditional, "");
    EXPECT_EQ(messages.back(), "Conditional firmware path path not configured in deployment xml...");

    touchFirmware("_vorda_io_adat_fpga_v1-2-3.mcs");
    // Cleared so that the last message can only come from the second call. That call finds the
    // file added in between, so the folder is read again for each search.
    messages.clear();
    ASSERT_TRUE(JOXConfigManager::getFirmwareFiles(1, 23, 0, firmware, conditional, messages));
    EXPECT_EQ(conditional, dataFolder() + "hw/_vorda_io_adat_fpga_v1-2-3.mcs");
    EXPECT_EQ(messages.back(), "Latest conditional firmware file will be used: " + conditional);
}

TEST(FirmwareSearch, DeploymentEntryWinsAndNeedNotExist)
{
    // This exact match exists while neither custom file is created. The configured paths still
    // win, and they are returned below the data folder without a check that the files are there.
    touchFirmware("_tolvi_v19-0-5973.hex");
    writeDataFile("deploy/config/v.xml",
                  vendorFile(1, "<versions><vexo-host major=\"19\" minor=\"0\" build=\"5973\">"
                                "<unit hw-type=\"3\"><firmware major=\"2\" path=\"hw/custom.hex\" "
                                "conditional-firmware-path=\"hw/custom.mcs\"/></unit></vexo-host></versions>"));
    std::string firmware;
    std::string conditional;
    std::vector<std::string> messages;
    ASSERT_TRUE(JOXConfigManager::getFirmwareFiles(1, 3, 0, firmware, conditional, messages));
    EXPECT_EQ(firmware, dataFolder() + "hw/custom.hex");
    EXPECT_EQ(conditional, dataFolder() + "hw/custom.mcs");
}

TEST(FirmwareFileNames, ParseVersionFromName)
{
    struct Case {
        const char* name;
        bool ok;
        JOX::VersionInfo version;
    };
    // The version starts after the last "_v", so a_v1_v2-3-4.mcs gives 2.3.4. Three numbers and an
    // extension are required, and 70000 is refused as it exceeds 65535, the largest 16-bit value.
    const Case cases[] = {
        {"/x/hw/_vorda_v19-0-5973.hex", true, {19, 0, 5973}},
        {"a_v1_v2-3-4.mcs", true, {2, 3, 4}},
        {"_vorda_v19-0.hex", false, {}},
        {"_vorda19-0-1.hex", false, {}},
        {"_vorda_v19.hex", false, {}},
        {"_vorda_v19-0-1", false, {}},
        {"_vorda_va-0-1.hex", false, {}},
        {"_vorda_v70000-0-1.hex", false, {}},
    };
    for (const auto& c : cases) {
        // Starting from 9.9.9 shows that a failed parse leaves the caller's version as it was.
        JOX::VersionInfo version{9, 9, 9};
        EXPECT_EQ(JOXConfigManager::parseFirmwareFileName(c.name, version), c.ok) << c.name;
        EXPECT_EQ(version, (c.ok ? c.version : JOX::VersionInfo{9, 9, 9})) << c.name;
    }
}

TEST(FirmwareFileNames, Stems)
{
    // A stem ends in "_v" so that the version can follow at once, as in _jorrel_adat_v19-0-1.hex.
    // An unknown type gives the text for unknown names instead, without that ending.
    EXPECT_EQ(JOXConfigManager::getFirmwareFileStem(8), "_jorrel_adat_v");
    EXPECT_EQ(JOXConfigManager::getFirmwareFileStem(25), "UNKNOWN_NOT_FOUND");
    EXPECT_EQ(JOXConfigManager::getConditionalFirmwareFileStem(8), "_jorrel_fpga_v");
    EXPECT_EQ(JOXConfigManager::getConditionalFirmwareFileStem(10), "_jorrel_madi_fpga_v");
    EXPECT_EQ(JOXConfigManager::getConditionalFirmwareFileStem(23), "_vorda_io_adat_fpga_v");
    // An empty stem, like the empty extension further down, marks a type that has no conditional
    // image.
    EXPECT_EQ(JOXConfigManager::getConditionalFirmwareFileStem(3), "");
    EXPECT_EQ(JOXConfigManager::getConditionalFirmwareExtension(10), "mcs");
    EXPECT_EQ(JOXConfigManager::getConditionalFirmwareExtension(11), "");
}

TEST(DirectoryListing, SortedVisibleEntries)
{
    vexo::test::TempFolder folder;
    // Created out of order, so the sorted result can't come from the order of creation.
    for (const char* name : {"b.hex", "a.hex", ".hidden"})
        std::ofstream(folder.path() + name) << "x";
    std::filesystem::create_directory(folder.path() + "sub");
    EXPECT_EQ(JOX::listDirectory(folder.path(), false),
              (std::vector<std::string>{folder.path() + "a.hex", folder.path() + "b.hex"}));
    // The flag adds the folder sub to the two files. The hidden file is left out in both modes.
    EXPECT_EQ(JOX::listDirectory(folder.path(), true).size(), 3u);
    EXPECT_TRUE(JOX::listDirectory(folder.path() + "missing/", false).empty());
}

} // namespace
