// The static endpoint list edit and the remembered firmware folders file.
#include <manager_core/endpoint_list.h>
#include <manager_core/firmware_folders.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/jox_config_manager.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <thread>

#include <filesystem>

namespace {

using namespace JOX;

// One row: the list before, the address to remove, the expected return value and the list
// afterwards. When removed is false, after equals list.
struct EndpointCase {
    const char* name;
    const char* list;
    const char* address;
    bool removed;
    const char* after;
};

class EndpointRemoval : public testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointRemoval, OnlyWholeElementsLeaveTheList)
{
    const EndpointCase& c = GetParam();
    std::string list = c.list;
    EXPECT_EQ(JOXHelper::removeFromEndpointList(list, c.address), c.removed);
    EXPECT_EQ(list, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EndpointRemoval,
    testing::Values(EndpointCase{"OneOfTwo", "10.0.0.5,10.0.0.7", "10.0.0.5", true, "10.0.0.7"},
                    EndpointCase{"LastOfTwo", "10.0.0.5,10.0.0.7", "10.0.0.7", true, "10.0.0.5"},
                    EndpointCase{"OnlyElement", "10.0.0.5", "10.0.0.5", true, ""},
                    EndpointCase{"EveryCopy", "10.0.0.5,10.0.0.6,10.0.0.5", "10.0.0.5", true, "10.0.0.6"},
                    EndpointCase{"EmptyList", "", "10.0.0.5", false, ""},
                    EndpointCase{"EmptyAddress", "10.0.0.5", "", false, "10.0.0.5"},
                    EndpointCase{"InsideALongerElement", "10.0.0.12,10.0.0.13", "10.0.0.1", false,
                                 "10.0.0.12,10.0.0.13"},
                    EndpointCase{"EmptyElementAtTheStart", ",10.0.0.5,10.0.0.6", "10.0.0.5", true, "10.0.0.6"},
                    EndpointCase{"EmptyElementInside", "10.0.0.6,,10.0.0.5", "10.0.0.5", true, "10.0.0.6,"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndpointConfig, StoredOnlyWhenAnElementWasRemoved)
{
    // Created before the calls under test so that their messages are captured.
    vexo::test::LogCapture log;
    ConfigReader* config = ConfigReader::getInstance();
    ASSERT_TRUE(config->setValue(ConfigKeys::NetworkEndpoint, "192.168.1.12,192.168.1.20", ConfigSource::User));

    EXPECT_FALSE(JOXHelper::updateNetworkEndpointConfig("192.168.1.1"));
    EXPECT_TRUE(log.has(3, "No such String on list..."));
    EXPECT_EQ(config->getValue(ConfigKeys::NetworkEndpoint, true, ConfigSource::User), "192.168.1.12,192.168.1.20");

    EXPECT_TRUE(JOXHelper::updateNetworkEndpointConfig("192.168.1.12"));
    EXPECT_EQ(config->getValue(ConfigKeys::NetworkEndpoint, true, ConfigSource::User), "192.168.1.20");
    EXPECT_TRUE(log.has(3, "Updating NETWORK_ENDPOINT config: 192.168.1.20"));
    // Removes the last element. An empty list is a valid outcome here, not a reason to skip the
    // write.
    EXPECT_TRUE(JOXHelper::updateNetworkEndpointConfig("192.168.1.20"));
    EXPECT_EQ(config->getValue(ConfigKeys::NetworkEndpoint, true, ConfigSource::User), "")
        << "the emptied list is still written";
}

// One input text with the entries it must yield. The warning is only the tail that follows the
// fixed "ex: " prefix in the log.
struct FolderRowsCase {
    const char* name;
    const char* text;
    std::map<FirmwareFolders::Key, std::string> expected;
    const char* warning; ///< empty: no warning
};

class FolderRows : public testing::TestWithParam<FolderRowsCase> {};

TEST_P(FolderRows, MalformedRowsAreSkippedAndTheOthersLoad)
{
    const FolderRowsCase& c = GetParam();
    using vexo::test::LogCapture;
    LogCapture log;
    const std::string warning = std::string("Skipping malformed firmware folder entry, ex: ") + c.warning;
    // The number is that of the resulting entries, not of the rows read: LaterRowWins has three
    // rows but two keys, so it expects "Restored 2".
    const std::string restored = "Restored " + std::to_string(c.expected.size()) + " firmware folder(s)";
    // Counts are taken before and after parsing and subtracted, so lines that were logged earlier
    // don't affect the result.
    const auto before = log.lines();
    FirmwareFolders folders;
    folders.parse(c.text);
    EXPECT_EQ(folders.entries(), c.expected);
    const auto after = log.lines();
    // This check pins the exact warning text, and the next one counts every malformed-row warning,
    // so a second one with another text would fail. For rows without a warning both must be 0.
    EXPECT_EQ(LogCapture::count(after, 2, warning) - LogCapture::count(before, 2, warning), *c.warning ? 1u : 0u);
    EXPECT_EQ(LogCapture::count(after, 2, "Skipping malformed") - LogCapture::count(before, 2, "Skipping malformed"),
              *c.warning ? 1u : 0u);
    EXPECT_EQ(LogCapture::count(after, 3, restored) - LogCapture::count(before, 3, restored), 1u);
}

using Map = std::map<FirmwareFolders::Key, std::string>;

// The type is reduced to 16 bits: 65553 - 65536 = 17 is kept, 65536 becomes 0 and is ignored, and
// -1 becomes 65535. 4294967296, which is 2^32, is refused with a warning instead. The second field
// never reaches the expected entries. Only the first three separators split a row, so a folder may
// itself contain "|,|".
INSTANTIATE_TEST_SUITE_P(
    Rows, FolderRows,
    testing::Values(
        FolderRowsCase{"Plain", "17|,|vt54|,|hex|,|/fw/\n", Map{{{17, "hex"}, "/fw/"}}, ""},
        FolderRowsCase{"CrLfAndBlankLines", "\r\n17|,|x|,|hex|,|/fw/\r\n\n", Map{{{17, "hex"}, "/fw/"}}, ""},
        FolderRowsCase{"TypeNotANumber", "abc|,|x|,|hex|,|/fw/\n8|,|x|,|mcs|,|/f/\n", Map{{{8, "mcs"}, "/f/"}},
                       "invalid stoul argument"},
        FolderRowsCase{"TypeBeyond32Bits", "4294967296|,|x|,|hex|,|/fw/\n", Map{}, "stoul argument out of range"},
        FolderRowsCase{"ThreeFieldsSkippedSilently", "17|,|x|,|hex\n", Map{}, ""},
        FolderRowsCase{"TypeZeroIgnored", "0|,|x|,|hex|,|/fw/\n", Map{}, ""},
        FolderRowsCase{"TypeModulo65536", "65536|,|x|,|hex|,|/fw/\n65553|,|x|,|hex|,|/g/\n",
                       Map{{{17, "hex"}, "/g/"}}, ""},
        FolderRowsCase{"BlanksBeforeAndTextAfterTheType", "  17abc|,|x|,|hex|,|/fw/\n", Map{{{17, "hex"}, "/fw/"}},
                       ""},
        FolderRowsCase{"MinusWrapsAround", "-1|,|x|,|hex|,|/fw/\n", Map{{{65535, "hex"}, "/fw/"}}, ""},
        FolderRowsCase{"EmptyKindOrFolder", "17|,|x|,||,|/fw/\n17|,|x|,|hex|,|\n", Map{}, ""},
        FolderRowsCase{"SeparatorInsideTheFolder", "17|,|x|,|hex|,|/a|,|b/\n", Map{{{17, "hex"}, "/a|,|b/"}}, ""},
        FolderRowsCase{"LaterRowWins", "17|,|x|,|hex|,|/a/\n17|,|x|,|hex|,|/b/\n17|,|x|,|mcs|,|/c/\n",
                       Map{{{17, "hex"}, "/b/"}, {{17, "mcs"}, "/c/"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareFoldersFile, RememberStoreAndRestoreRoundTrip)
{
    const std::string path = vexo::test::dataFolder() + FirmwareFolders::relativePath;
    FirmwareFolders folders;
    EXPECT_TRUE(folders.restore(path)) << "a missing file is no rows";
    EXPECT_TRUE(folders.entries().empty());
    // Type 0 is refused here just as parse() ignores it, and a bare file name has no folder part
    // to keep.
    EXPECT_FALSE(folders.remember(0, "hex", "/fw/a.hex")) << "unknown hardware type";
    EXPECT_FALSE(folders.remember(17, "hex", "a.hex")) << "no folder";
    EXPECT_TRUE(folders.remember(17, "hex", "/fw/vt54/main.hex"));
    EXPECT_TRUE(folders.remember(8, "mcs", "/fpga/image.mcs"));
    // Same type and kind as the first call, so this folder replaces /fw/vt54/ and two entries
    // remain.
    EXPECT_TRUE(folders.remember(17, "hex", "/fw/new/main.hex"));
    ASSERT_TRUE(folders.store(path));
    // The name column comes from the config manager, so the test asks for the same names instead
    // of fixing them. Type 8 is expected first although it was remembered later, since rows follow
    // the key order of the map.
    const std::string name8 = JOXConfigManager::getUnitName(1, 8, false, false);
    const std::string name17 = JOXConfigManager::getUnitName(1, 17, false, false);
    EXPECT_EQ(vexo::test::readTextFile(path),
              "8|,|" + name8 + "|,|mcs|,|/fpga/\n17|,|" + name17 + "|,|hex|,|/fw/new/\n");

    // A fresh object shows that the entries come from the file and not from memory. A key that was
    // never stored, such as 17 with "mcs", gives an empty string.
    FirmwareFolders again;
    EXPECT_TRUE(again.restore(path));
    EXPECT_EQ(again.entries(), folders.entries());
    EXPECT_EQ(again.find(17, "hex"), "/fw/new/");
    EXPECT_EQ(again.find(17, "mcs"), "");

    // A folder in the way of the file: the store fails and says so.
    vexo::test::LogCapture log;
    const std::string blocked = vexo::test::dataFolder() + "blocked";
    // Makes a directory at the very path the store wants to write as a file.
    std::filesystem::create_directories(blocked + "/file");
    EXPECT_FALSE(folders.store(blocked + "/file"));
    EXPECT_TRUE(log.has(1, "Can't store firmware folders!"));
}

TEST(FirmwareFoldersFile, TwoWritersAtOnceKeepEachOthersFolders)
{
    // Two pages (as in two programs) that read the file once and then
    // remember folders of their own, storing after each.
    const std::string path = vexo::test::dataFolder() + FirmwareFolders::relativePath;
    constexpr int perWriter = 100;
    // Each thread owns its FirmwareFolders object, so the file is the only thing the two writers
    // share. The success flag is an output parameter, and std::ref is needed because std::thread
    // copies its arguments.
    auto writer = [&](std::uint16_t firstType, bool& allStored) {
        FirmwareFolders folders;
        (void)folders.restore(path);
        allStored = true;
        for (int i = 0; i < perWriter; ++i) {
            const auto type = static_cast<std::uint16_t>(firstType + i);
            // The call stands left of && so that it still runs after an earlier failure, while the
            // flag stays false once it has become false.
            allStored = folders.remember(type, "hex", "/fw/" + std::to_string(type) + "/a.hex") && allStored;
            allStored = folders.store(path) && allStored;
        }
    };
    bool firstStored = false;
    bool secondStored = false;
    // The writers use types 1 to 100 and 1001 to 1100. The ranges don't overlap, so an entry lost
    // to the other writer's store lowers the total below 200.
    std::thread first(writer, std::uint16_t{1}, std::ref(firstStored));
    std::thread second(writer, std::uint16_t{1001}, std::ref(secondStored));
    first.join();
    second.join();
    EXPECT_TRUE(firstStored);
    EXPECT_TRUE(secondStored);

    FirmwareFolders result;
    ASSERT_TRUE(result.restore(path));
    EXPECT_EQ(result.entries().size(), 2u * perWriter) << "no writer lost another's folders";
    EXPECT_EQ(result.find(1, "hex"), "/fw/1/");
    // 1100 is 1001 + 99, the last type of the second writer.
    EXPECT_EQ(result.find(1100, "hex"), "/fw/1100/");

    // A store also brings in what others wrote meanwhile.
    FirmwareFolders late;
    // Starts without rows and never reads the file itself. The count of 201 after store() is
    // therefore the 200 entries found in the file plus its own.
    late.parse("");
    ASSERT_TRUE(late.remember(5000, "mcs", "/late/x.mcs"));
    ASSERT_TRUE(late.store(path));
    EXPECT_EQ(late.entries().size(), 2u * perWriter + 1);
}

TEST(FirmwareFoldersFile, OversizedFileIsRefused)
{
    const std::string path = vexo::test::dataFolder() + "big.config";
    // One byte above the limit, the smallest size that must be refused.
    vexo::test::writeDataFile("big.config", std::string(FirmwareFolders::maxFileSize + 1, '1'));
    FirmwareFolders folders;
    // Loads an entry first, so the empty map below shows that a refused restore also drops what
    // was held before. A missing file, by contrast, counts as success.
    folders.parse("17|,|x|,|hex|,|/fw/\n");
    EXPECT_FALSE(folders.restore(path));
    EXPECT_TRUE(folders.entries().empty());
}

} // namespace
