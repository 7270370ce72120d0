/*
 * Checks how configuration values are looked up, seeded, saved and protected, using real files in
 * a temporary folder. Building a ConfigReader already has effects on disk: it creates missing
 * files and copies seeded keys from the main file into the user file, so the tests write their
 * input first. A lookup in the user file falls back to the main file and then to the built-in
 * default, while the GUI file stands alone. Files that cannot be opened or are nested too deep
 * must stay byte for byte as they were.
 */
#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <core/file/xml_limits.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vexo::test::readTextFile;

namespace {

class ConfigFiles : public ::testing::Test {
protected:
    // The reader does not create this folder itself; without it no file would be written, as the
    // test of the missing folder shows.
    void SetUp() override { fs::create_directories(folder_.path() + "config"); }
    void write(const char* name, const std::string& body)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a reader opens it. An earlier file of that name is replaced.
        std::ofstream(folder_.path() + "config/" + name) << "<jox-config>" << body << "</jox-config>";
    }
    std::string file(const char* name) const { return folder_.path() + "config/" + name; }

    vexo::test::TempFolder folder_;
    // Must stay below `folder_`: members are initialised in the order of their declaration, and
    // this one needs the folder's path.
    JOX::PathManager paths_{folder_.path()};
};

TEST_F(ConfigFiles, NoFilesGivesSkeletonsAndDefaults)
{
    // The constructor alone creates the three files; no value has been asked for or set at this
    // point.
    JOX::ConfigReader reader(paths_);
    for (const char* name : {"joxconfig.xml", "joxconfig_user.xml", "joxconfig_gui.xml"})
        EXPECT_EQ(readTextFile(file(name)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jox-config/>\n\n") << name;
    EXPECT_EQ(reader.getInt(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User), 3);
    EXPECT_EQ(reader.getInt(JOX::ConfigKeys::LogsLevel, false, JOX::ConfigSource::Main), 3);
    // The GUI source has no defaults, so the key that gives 3 from the other two sources is empty
    // here.
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::Gui), "");
    EXPECT_EQ(reader.getValue("no/such/key", true, JOX::ConfigSource::User), "");
    // 7 is no known source: reading gives the empty text and writing is refused.
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::LogsLevel, true, 7), "");
    EXPECT_FALSE(reader.setValue(JOX::ConfigKeys::LogsLevel, "1", 7));
}

TEST_F(ConfigFiles, UserFileThenMainFileThenDefault)
{
    write("joxconfig.xml", "<logs><level>4</level><rotation-size>5000</rotation-size></logs>");
    write("joxconfig_user.xml", "<logs><usb></usb></logs><network><port>1234</port></network>");
    write("joxconfig_gui.xml", "<network><port>77</port></network>");
    JOX::ConfigReader reader(paths_);
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::NetworkPort, false, JOX::ConfigSource::User), "1234");
    // The main source never looks into the user file: with no port of its own it gives the default
    // 9020, not 1234.
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::NetworkPort, false, JOX::ConfigSource::Main), "9020");
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::NetworkPort, false, JOX::ConfigSource::Gui), "77");
    // Missing in the user file, so the main file's value is used. The service port on the next
    // line is in neither file and comes from the defaults.
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::LogsRotationSize, false, JOX::ConfigSource::User), "5000");
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::NetworkServicePort, false, JOX::ConfigSource::User), "50166");
    // An empty element answers with the empty text: no fallback.
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::LogsUsb, true, JOX::ConfigSource::User), "");
    // The empty text converts to 0; it does not bring back a default.
    EXPECT_EQ(reader.getInt(JOX::ConfigKeys::LogsUsb, true, JOX::ConfigSource::User), 0);
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::LogsOneLevelMode, false, JOX::ConfigSource::Gui), "");
}

TEST_F(ConfigFiles, SeedsOnlySeededKeysOfTheMainFileIntoTheUserFile)
{
    write("joxconfig.xml",
          "<logs><level>4</level><files_number>7</files_number><rotation-size>5000</rotation-size></logs>"
          "<network><udp-discovery-bl-remote-state>0</udp-discovery-bl-remote-state></network>");
    write("joxconfig_user.xml", "<logs><files_number>2</files_number></logs>");
    // Built only for its effect: the constructor does the seeding.
    JOX::ConfigReader reader(paths_);

    // A second reader starts from the files the first one left. It also gives seeding another
    // chance to run, so the count below would reveal a key added twice.
    JOX::ConfigReader reread(paths_);
    EXPECT_EQ(reread.getValue(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User), "4");
    // The user's own 2 wins over the main file's 7: seeding fills gaps and replaces nothing.
    EXPECT_EQ(reread.getValue(JOX::ConfigKeys::LogsFilesNumber, true, JOX::ConfigSource::User), "2");
    EXPECT_EQ(reread.getValue(JOX::ConfigKeys::NetworkUdpDiscoveryBlRemoteState, true, JOX::ConfigSource::User),
              "0");
    // The values above could also come from the fallback to the main file, so the text of the user
    // file has to show what was really copied.
    const std::string user = readTextFile(file("joxconfig_user.xml"));
    EXPECT_EQ(user.find("rotation-size"), std::string::npos) << "not a seeded key";
    std::size_t occurrences = 0;
    for (auto at = user.find("udp-discovery-bl-remote-state"); at != std::string::npos;
         at = user.find("udp-discovery-bl-remote-state", at + 1))
        ++occurrences;
    EXPECT_EQ(occurrences, 2u) << "seeded once: one start tag and one end tag";
    EXPECT_EQ(user.find("service-port"), std::string::npos) << "defaults are never written";
}

TEST_F(ConfigFiles, WrittenValuesAreReadBack)
{
    JOX::ConfigReader reader(paths_);
    ASSERT_TRUE(reader.setValue(JOX::ConfigKeys::NetworkPort, "5555", JOX::ConfigSource::User));
    // Read without loading the file again, so the reader's own document must already hold the new
    // value.
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::NetworkPort, false, JOX::ConfigSource::User), "5555");
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::NetworkPort, false, JOX::ConfigSource::Main), "9020");
    // A new reader has only the file to go by, which proves that the value was saved and not just
    // kept in memory.
    JOX::ConfigReader other(paths_);
    EXPECT_EQ(other.getInt(JOX::ConfigKeys::NetworkPort, true, JOX::ConfigSource::User), 5555);
    EXPECT_NE(readTextFile(file("joxconfig_user.xml")).find("\t<network>\n\t\t<port>5555</port>"), std::string::npos);
}

TEST_F(ConfigFiles, ReadDocumentSeesOtherWriters)
{
    JOX::ConfigReader reader(paths_);
    // Both readers load the files before the change, so the first one holds a document without the
    // new level.
    JOX::ConfigReader otherProcess(paths_);
    ASSERT_TRUE(otherProcess.setValue(JOX::ConfigKeys::LogsLevel, "5", JOX::ConfigSource::User));
    // With false the reader answers from the document it holds, which still gives the default 3.
    // With true it reads the file again and finds the 5 of the other writer.
    EXPECT_EQ(reader.getInt(JOX::ConfigKeys::LogsLevel, false, JOX::ConfigSource::User), 3);
    EXPECT_EQ(reader.getInt(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User), 5);
}

// A user file nested too deep for the reader is left exactly as it is (the
// writer indents one tab per level, so rewriting it would grow it by the
// square of its depth) and its values give way to the main file's.
TEST_F(ConfigFiles, DeeplyNestedUserFileIsLeftUntouched)
{
    write("joxconfig.xml", "<logs><level>4</level></logs>");
    // The first depth is just one past the limit; the others go far beyond it, where a reader that
    // descends without a limit could run out of stack.
    for (int depth : {JOX::xmlMaxDepth + 1, 3000, 60000}) {
        std::string body;
        // Counting starts at 1 because the root element written by write() is itself one level:
        // depth 3000 takes 2999 nested elements.
        for (int i = 1; i < depth; ++i)
            body += "<a>";
        for (int i = 1; i < depth; ++i)
            body += "</a>";
        write("joxconfig_user.xml", body);
        // Taken before the reader exists, since its constructor may already write to the user file
        // by seeding.
        const std::string before = readTextFile(file("joxconfig_user.xml"));
        JOX::ConfigReader reader(paths_);
        EXPECT_EQ(reader.getInt(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User), 4) << depth;
        EXPECT_FALSE(reader.setValue(JOX::ConfigKeys::LogsUsb, "1", JOX::ConfigSource::User)) << depth;
        // Comparing inside EXPECT_TRUE keeps a failure short: it names the depth instead of
        // printing two texts of up to several hundred thousand characters.
        EXPECT_TRUE(readTextFile(file("joxconfig_user.xml")) == before) << "rewritten at depth " << depth;
    }
}

TEST(ConfigReader, MissingConfigFolderGivesDefaultsAndRefusesWrites)
{
    vexo::test::TempFolder folder;
    JOX::PathManager paths(folder.path());
    JOX::ConfigReader reader(paths);
    EXPECT_EQ(reader.getInt(JOX::ConfigKeys::NetworkServicePort, true, JOX::ConfigSource::User), 50166);
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::LogsFormat, true, JOX::ConfigSource::Main), "%Message%");
    EXPECT_EQ(reader.getValue(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::Gui), "");
    EXPECT_FALSE(reader.setValue(JOX::ConfigKeys::LogsLevel, "1", JOX::ConfigSource::User));
    // Neither the constructor nor the refused write may create the folder as a side effect.
    EXPECT_FALSE(fs::exists(folder.path() + "config"));
}

TEST(ConfigReader, AtoiConversion)
{
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit, so "4.5" gives 4 and "  -7x" gives -7. Values outside the range of int are clamped to
    // its ends.
    const Case cases[] = {{"", 0},    {"12", 12},  {"  -7x", -7},           {"+3", 3},
                          {"abc", 0}, {"4.5", 4},  {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(JOX::atoiLike(c.text), c.value) << c.text;
}

TEST(ConfigReader, KeyTableHasItsDefaultsAndSeeds)
{
    // This total and the number of seeded keys below must be adapted whenever a key is added,
    // removed or changes its seeding.
    EXPECT_EQ(JOX::ConfigKeys::allKeys().size(), 49u);
    std::size_t seeded = 0;
    // The flag counts as 1 or 0, so the sum is the number of seeded keys.
    for (const auto& key : JOX::ConfigKeys::allKeys())
        seeded += key.seeded;
    EXPECT_EQ(seeded, 32u);
    EXPECT_EQ(JOX::ConfigReader::getDefaultValue(JOX::ConfigKeys::NetworkTimeoutPair), "10000");
    EXPECT_EQ(JOX::ConfigReader::getDefaultValue(JOX::ConfigKeys::NetworkUdpDiscoveryBlRemoteState), "1");
    EXPECT_EQ(JOX::ConfigReader::getDefaultValue("unknown"), "");
}

// A configuration file that exists but cannot be opened by this process must
// survive: it is neither replaced by a skeleton nor saved over.
TEST(ConfigReader, UnreadableFileIsNeverOverwritten)
{
    vexo::test::TempFolder folder;
    fs::create_directories(folder.path() + "config");
    const std::string mainFile = folder.path() + "config/joxconfig.xml";
    const std::string original = "<jox-config><logs><level>5</level></logs></jox-config>";
    std::ofstream(mainFile) << original;
    ::chmod(mainFile.c_str(), 0600);

    // True when the write was reported as saved.
    auto attempt = [&] {
        // Paths and reader are made inside the attempt, so the constructor, which could put a
        // skeleton in place, runs under the same restricted rights as the write.
        JOX::PathManager paths(folder.path());
        JOX::ConfigReader reader(paths);
        return reader.setValue(JOX::ConfigKeys::LogsLevel, "1", JOX::ConfigSource::Main);
    };
    if (::geteuid() != 0) {
        ::chmod(mainFile.c_str(), 0000);
        EXPECT_FALSE(attempt());
        ::chmod(mainFile.c_str(), 0600);
    } else {
        // Root opens anything: run the attempt as an unprivileged user in a
        // child, in folders that user may write (so a rename would succeed).
        ::chmod(folder.path().c_str(), 0777);
        ::chmod((folder.path() + "config").c_str(), 0777);
        // The change of user happens in a child, because a process that has given up root cannot
        // take it back and the remaining tests need their rights.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group must go first: after setuid() the process would no longer be allowed to
            // change it. Exit code 3 means the rights could not be dropped, 4 that the write was
            // reported as saved; _exit() skips the cleanup that belongs to the parent.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            ::_exit(attempt() ? 4 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal has no exit code, so this is checked before the code is read.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    // Both branches end here with the file readable for this process again, and its text must be
    // unchanged.
    EXPECT_EQ(readTextFile(mainFile), original);
}

} // namespace

namespace {

TEST_F(ConfigFiles, ListsEveryLeafWithTheAttributesOfItsElementsAsItems)
{
    write("joxconfig.xml", "<plugins><plugin HWType=\"24\" HWVersion=\"1\"><vst3>a.vst3</vst3>"
                           "<vst3Type>mono</vst3Type></plugin><plugin HWType=\"3\"><vst3>b.vst3</vst3></plugin>"
                           "</plugins><logs><level>4</level></logs>");
    JOX::ConfigReader reader(paths_);
    // Each attribute becomes a path item of the form name=value after its element. This keeps the
    // two plugin elements apart, whose vst3 leaves would otherwise share one key.
    const std::map<std::string, std::string> expected{
        {"/jox-config/logs/level", "4"},
        {"/jox-config/plugins/plugin/HWType=24/HWVersion=1/vst3", "a.vst3"},
        {"/jox-config/plugins/plugin/HWType=24/HWVersion=1/vst3Type", "mono"},
        {"/jox-config/plugins/plugin/HWType=3/vst3", "b.vst3"},
    };
    EXPECT_EQ(reader.getAllKeys(JOX::ConfigSource::Main), expected);
    EXPECT_TRUE(reader.getAllKeys(7).empty());
}

} // namespace
