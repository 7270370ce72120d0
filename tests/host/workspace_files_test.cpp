// The manage page's small files: mirror settings, window preferences,
// record files and the recent-item history.
#include <host/workspace_files.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using JOX::MirrorEntry;
using JOX::MirrorSettings;
using JOX::WindowPreferences;
using vexo::test::readTextFile;

// The value is appended just as it lies in memory, so its type decides how many bytes go out. A
// plain 1 would add four bytes where the version field needs two, which is why callers pass typed
// values.
template <typename T>
void put(std::string& out, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, sizeof(T));
}

// The fields follow each other without padding, 4 + 2 + 4 = 10 bytes.
std::string mirrorHeader(std::uint32_t magic, std::uint16_t version, std::uint32_t count)
{
    std::string out;
    put(out, magic);
    put(out, version);
    put(out, count);
    return out;
}

/// An entry of the first version: id, the float and four ints.
std::string entryV1(std::uint32_t id, float f, std::int32_t a)
{
    // The entry is 4 + 4 + 16 = 24 bytes long. The four ints count up from a, so exchanged fields
    // would show.
    std::string out;
    put(out, id);
    put(out, f);
    for (const std::int32_t v : {a, a + 1, a + 2, a + 3})
        put(out, v);
    return out;
}

std::string entryV2(std::uint32_t id, double scale)
{
    // An entry of the second version is one of the first followed by six doubles, 24 + 48 = 72
    // bytes. The first double is the GUI scale.
    std::string out = entryV1(id, 2.0f, 7);
    for (const double v : {scale, 0.1, 0.2, 0.3, 0.4, 0.5})
        put(out, v);
    return out;
}

TEST(MirrorSettingsTest, FilesOfEitherVersionAndDamagedOnes)
{
    constexpr std::uint32_t magic = MirrorSettings::magic;
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        std::map<std::uint32_t, double> scales; // id -> guiScale
    };
    // Entries without GUI values read back with a scale of -1.0. The count is only an upper bound:
    // with 0xFFFFFFFF and one entry present, that one is loaded. The entry cut to 30 of its 72
    // bytes still holds all the fields of the first version, yet it is dropped as a whole.
    const Case cases[] = {
        {"version 1 has no GUI values", mirrorHeader(magic, 1, 2) + entryV1(5, 1, 0) + entryV1(3, 1, 0), true,
         {{3, -1.0}, {5, -1.0}}},
        {"version 2", mirrorHeader(magic, 2, 1) + entryV2(9, 0.75), true, {{9, 0.75}}},
        {"a later entry of an id wins", mirrorHeader(magic, 2, 2) + entryV2(9, 0.75) + entryV2(9, 0.25), true,
         {{9, 0.25}}},
        {"a count past the entries loads what is there", mirrorHeader(magic, 2, 0xFFFFFFFF) + entryV2(9, 0.5), true,
         {{9, 0.5}}},
        {"an entry cut short is dropped", mirrorHeader(magic, 2, 2) + entryV2(9, 0.5) + entryV2(4, 0.5).substr(0, 30),
         true, {{9, 0.5}}},
        {"version 3 is refused", mirrorHeader(magic, 3, 1) + entryV2(9, 0.5), false, {}},
        {"another magic is refused", mirrorHeader(magic + 1, 2, 1) + entryV2(9, 0.5), false, {}},
        {"an empty file is refused", "", false, {}},
    };
    for (const Case& c : cases) {
        MirrorSettings settings;
        settings.set(77, MirrorEntry{}); // emptied by every load
        EXPECT_EQ(settings.loadBytes(c.bytes), c.loads) << c.name;
        std::map<std::uint32_t, double> scales;
        for (const auto& [id, entry] : settings.entries())
            scales[id] = entry.guiScale;
        EXPECT_EQ(scales, c.scales) << c.name;
    }
}

TEST(MirrorSettingsTest, AVersionOneFileIsWrittenBackAsVersionTwo)
{
    MirrorSettings settings;
    ASSERT_TRUE(settings.loadBytes(mirrorHeader(MirrorSettings::magic, 1, 1) + entryV1(5, 3.5f, 11)));
    // Writing raises the version to 2 and keeps the 24 old bytes. The six doubles the old file
    // lacked are added as -1.0.
    std::string expected = mirrorHeader(MirrorSettings::magic, 2, 1) + entryV1(5, 3.5f, 11);
    for (int i = 0; i < 6; ++i)
        put(expected, -1.0);
    EXPECT_EQ(settings.encode(), expected);
    // The ints were written as 11, 12, 13 and 14, so the last of them is 14.
    EXPECT_EQ(settings.get(5).reservedInt4, 14);
    EXPECT_EQ(settings.get(6), MirrorEntry{}) << "defaults for a unit without an entry";
    EXPECT_TRUE(settings.entries().count(6) == 0) << "a lookup adds nothing";
}

TEST(MirrorSettingsTest, SavedAndLoadedThroughTheDataFolder)
{
    std::filesystem::create_directories(vexo::test::dataFolder() + "config"); // as a program's start prepares it
    MirrorSettings empty;
    ASSERT_TRUE(empty.save());
    const std::string path = vexo::test::dataFolder() + MirrorSettings::relativePath;
    EXPECT_EQ(readTextFile(path).size(), 10u) << "no entries: the header alone";

    MirrorSettings settings;
    MirrorEntry entry;
    entry.guiScale = 0.5;
    entry.uiMode = 1.0;
    settings.set(42, entry);
    // An entry that holds only defaults is still an entry: it is saved and must come back under
    // its id.
    settings.set(7, MirrorEntry{});
    ASSERT_TRUE(settings.save());
    MirrorSettings reread;
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries(), settings.entries());
    // With the file gone the load must fail and also empty the entries that the first load left
    // behind.
    std::filesystem::remove(path);
    EXPECT_FALSE(reread.load());
    EXPECT_TRUE(reread.entries().empty());
}

TEST(WindowPreferencesTest, WholeFilesOnly)
{
    // A whole file has 4 + 2 + 16 = 22 bytes.
    std::string whole;
    put(whole, WindowPreferences::magic);
    put(whole, std::uint16_t{1});
    for (const std::int32_t v : {10, 20, 800, 600})
        put(whole, v);
    std::string wrongVersion = whole;
    // Index 4 is the first byte after the four of the magic. On a little-endian machine it is the
    // low byte of the version, so the version becomes 2.
    wrongVersion[4] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        std::array<std::int32_t, 4> geometry;
    };
    // The two kinds of failure differ in what they leave. A file refused for its version, or for
    // being empty, keeps the geometry set before. One that ends within the geometry resets all
    // four values to -1, even though x and y were there: 14 bytes are magic, version, x and y.
    const Case cases[] = {
        {"whole", whole, true, {10, 20, 800, 600}},
        {"cut after y", whole.substr(0, 14), false, {-1, -1, -1, -1}},
        {"another version", wrongVersion, false, {1, 2, 3, 4}},
        {"empty", "", false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        WindowPreferences prefs;
        prefs.setGeometry(1, 2, 3, 4);
        EXPECT_EQ(prefs.loadBytes(c.bytes), c.loads) << c.name;
        std::array<std::int32_t, 4> g{};
        prefs.getGeometry(g[0], g[1], g[2], g[3]);
        EXPECT_EQ(g, c.geometry) << c.name;
    }
    WindowPreferences prefs;
    prefs.setGeometry(10, 20, 800, 600);
    // This step must stay ahead of create_directories() below, because it needs a data folder that
    // has no config folder yet.
    EXPECT_FALSE(prefs.save()) << "no config folder: the failure is reported";
    std::filesystem::create_directories(vexo::test::dataFolder() + "config");
    ASSERT_TRUE(prefs.save());
    EXPECT_EQ(readTextFile(vexo::test::dataFolder() + "config/window_prefs.dat"), whole);
    WindowPreferences reread;
    EXPECT_TRUE(reread.load());
    std::array<std::int32_t, 4> g{};
    reread.getGeometry(g[0], g[1], g[2], g[3]);
    EXPECT_EQ(g, (std::array<std::int32_t, 4>{10, 20, 800, 600}));
}

TEST(RecordFileTest, FieldsSplitAndJoinAtTheSeparator)
{
    const std::string path = vexo::test::dataFolder() + "records.config";
    // The rows cover the edges of splitting. Two separators in a row give an empty field in the
    // middle, while a separator at the end of a line adds none. The carriage return is removed,
    // and the blank line gives no row.
    vexo::test::writeDataFile("records.config", "a|,||,|b\r\nsolo|,|\n\nx|,|y\n");
    JOX::VariableConfigManager records;
    records.open(path, "|,|");
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(records.getRows(), (Rows{{"a", "", "b"}, {"solo"}, {"x", "y"}}));
    // Saving does not escape anything. The empty row becomes a blank line that is skipped on
    // reading, and the field with the separator inside comes back as two fields.
    ASSERT_TRUE(records.save({{"p", "q"}, {}, {"with|,|inside"}}));
    EXPECT_EQ(readTextFile(path), "p|,|q\n\nwith|,|inside\n");
    EXPECT_EQ(records.getRows(), (Rows{{"p", "q"}, {"with", "inside"}})) << "as read back";
    JOX::VariableConfigManager missing;
    missing.open(vexo::test::dataFolder() + "none.config", "|,|");
    EXPECT_TRUE(missing.getRows().empty());
    JOX::VariableConfigManager unwritable;
    unwritable.open(vexo::test::dataFolder() + "no/such/folder/r.config", "|,|");
    EXPECT_FALSE(unwritable.save({{"a"}})) << "a failed write is reported";
}

TEST(HistoryTest, MostRecentFirstWithinTheLimit)
{
    const std::string path = vexo::test::dataFolder() + "history.config";
    // Forty entries are more than the limit of 30 given to init().
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "/s/" + std::to_string(i) + ".joxp\n";
    vexo::test::writeDataFile("history.config", forty);
    JOX::StringHistory history;
    history.init(path, 30);
    EXPECT_EQ(history.getEntries().size(), 40u) << "loading applies no limit";
    // The new entry makes 41 and one is dropped from the end, so a list that is too long keeps its
    // length and does not shrink to 30 at once.
    ASSERT_TRUE(history.add("/new.joxp"));
    EXPECT_EQ(history.getEntries().size(), 40u) << "one trimmed per add";
    EXPECT_EQ(history.getEntries().front(), "/new.joxp");

    JOX::StringHistory small;
    small.init(vexo::test::dataFolder() + "small.config", 3);
    for (const char* entry : {"a", "b", "c"})
        ASSERT_TRUE(small.add(entry));
    // The list is c, b, a at this point. Adding "a" again takes it from the end to the front, so
    // the length stays at 3 and the limit does not apply.
    ASSERT_TRUE(small.add("a"));
    EXPECT_EQ(small.getEntries(), (std::vector<std::string>{"a", "c", "b"})) << "moved, nothing dropped";
    // Now there are four entries, and "b" at the end has to go.
    ASSERT_TRUE(small.add("d"));
    EXPECT_EQ(small.getEntries(), (std::vector<std::string>{"d", "a", "c"}));
    // No save() was called: add() writes the file itself, and the second reader below shows the
    // same for remove().
    EXPECT_EQ(readTextFile(vexo::test::dataFolder() + "small.config"), "d\na\nc\n");
    EXPECT_FALSE(small.remove("zzz"));
    EXPECT_TRUE(small.remove("a"));
    JOX::StringHistory reread;
    reread.init(vexo::test::dataFolder() + "small.config", 3);
    EXPECT_EQ(reread.getEntries(), (std::vector<std::string>{"d", "c"}));
}

} // namespace

namespace {

// Two programs on one data folder: each change is made to what the file
// holds at that moment, under the file's lock, so neither writer drops the
// other's entries, in turns or at once.
TEST(HistoryTest, TwoWritersKeepEachOthersEntries)
{
    const std::string path = vexo::test::dataFolder() + "shared_history.config";
    // Both objects are set up before either adds anything, so neither has the other's entry in
    // memory.
    JOX::StringHistory first;
    JOX::StringHistory second;
    first.init(path, 30);
    second.init(path, 30);
    ASSERT_TRUE(first.add("/a.joxp"));
    ASSERT_TRUE(second.add("/b.joxp"));
    EXPECT_EQ(readTextFile(path), "/b.joxp\n/a.joxp\n");
    EXPECT_EQ(second.getEntries(), (std::vector<std::string>{"/b.joxp", "/a.joxp"}));
    EXPECT_TRUE(first.remove("/b.joxp")) << "the other writer's entry is found in the file";
    EXPECT_EQ(readTextFile(path), "/a.joxp\n");

    // Two times 40 and the one entry left from above make 81. The limit of 100 leaves room for all
    // of them, so a missing entry can only mean that one writer lost the other's work.
    constexpr int perWriter = 40;
    const auto addMany = [&](JOX::StringHistory& history, const std::string& prefix) {
        for (int i = 0; i < perWriter; ++i)
            EXPECT_TRUE(history.add("/" + prefix + std::to_string(i) + ".joxp"));
    };
    JOX::StringHistory left;
    JOX::StringHistory right;
    left.init(path, 100);
    right.init(path, 100);
    // Each thread uses an object of its own, and the two share nothing but the file.
    std::thread other([&] { addMany(right, "right"); });
    addMany(left, "left");
    // The file is read only after both writers are done.
    other.join();
    JOX::StringHistory reread;
    reread.init(path, 100);
    const std::vector<std::string> entries = reread.getEntries();
    const std::set<std::string> distinct(entries.begin(), entries.end());
    // The first check finds lost or extra entries, the next one repeated entries, and the loop
    // then names each entry that is missing.
    EXPECT_EQ(entries.size(), 2u * perWriter + 1);
    EXPECT_EQ(distinct.size(), entries.size());
    for (const char* prefix : {"left", "right"})
        for (int i = 0; i < perWriter; ++i)
            EXPECT_TRUE(distinct.count("/" + std::string(prefix) + std::to_string(i) + ".joxp")) << prefix << i;
}

TEST(HistoryTest, StrayCarriageReturnsDoNotStickToEntries)
{
    // The first line ends in two carriage returns, and both must go. The last line holds only one
    // and must not become an empty entry.
    vexo::test::writeDataFile("cr.config", "/a.joxp\r\r\n/b.joxp\r\n\r\n");
    JOX::StringHistory history;
    history.init(vexo::test::dataFolder() + "cr.config", 30);
    EXPECT_EQ(history.getEntries(), (std::vector<std::string>{"/a.joxp", "/b.joxp"}));
    // Saving and loading once more shows that the written form reads back as the same entries.
    ASSERT_TRUE(history.save());
    JOX::StringHistory reread;
    reread.init(vexo::test::dataFolder() + "cr.config", 30);
    EXPECT_EQ(reread.getEntries(), history.getEntries());
}

} // namespace
