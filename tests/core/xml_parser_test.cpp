/*
 * Exercises reading and changing one XML settings file, through ParserRapidXML directly and
 * through XMLParser, which also answers from memory. Most tests write the file's text, load it,
 * run an operation and then compare the values read back or the text on disk. A change that is
 * refused must leave the file exactly as it was, whether the cause is a wrong root, malformed
 * text, another writer's lock or nesting deeper than xmlMaxDepth.
 */
#include <core/file/parser_rapidxml.h>
#include <core/file/xml_limits.h>
#include <core/file/xml_parser.h>

#include <os/file_lock.h>
#include <os/iclock.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using vexo::test::readTextFile;

class XmlFile : public ::testing::Test {
protected:
    // Binary mode keeps line ends as given, which the carriage return test depends on. The
    // temporary stream closes at the end of the statement, so the text is in the file before a
    // parser reads it.
    void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    // Loads path_ on each call. The tests call it once, after the file has its starting content,
    // and use parser_ from then on.
    JOX::ParserRapidXML& parser()
    {
        parser_.load(path_);
        return parser_;
    }

    // folder_ has to stay declared before path_, whose initializer reads it.
    vexo::test::TempFolder folder_;
    std::string path_ = folder_.path() + "file.xml";
    JOX::ParserRapidXML parser_;
};

// Loading a missing file creates it at once, before any value is set. The first save then writes
// the whole document in its own layout, one tab per level, so both texts are compared exactly,
// down to the two closing line ends.
TEST_F(XmlFile, NewFileGetsTheSkeletonThenLosesTheDeclarationOnSave)
{
    parser();
    EXPECT_EQ(readTextFile(path_), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jox-config/>\n\n");
    ASSERT_TRUE(parser_.setValue("/jox-config/logs/level", "3"));
    EXPECT_EQ(readTextFile(path_), "<jox-config>\n\t<logs>\n\t\t<level>3</level>\n\t</logs>\n</jox-config>\n\n");
}

TEST_F(XmlFile, EmptyFileGetsTheSkeleton)
{
    write("");
    parser();
    std::string value;
    // A file of zero length counts as new, not as malformed: the same call on broken text is
    // refused.
    EXPECT_TRUE(parser_.setValue("/jox-config/a", "1"));
    EXPECT_TRUE(parser_.getValue("/jox-config/a", value));
    EXPECT_EQ(value, "1");
}

TEST_F(XmlFile, SetValueIfMissingNeverOverwrites)
{
    write("<jox-config><logs><level>2</level></logs></jox-config>");
    const std::string before = readTextFile(path_);
    // False means here that the key already exists; the unchanged text shows that nothing was
    // saved either.
    EXPECT_FALSE(parser().setValueIfMissing("/jox-config/logs/level", "4"));
    EXPECT_EQ(readTextFile(path_), before);
    EXPECT_TRUE(parser_.setValueIfMissing("/jox-config/logs/usb", "1"));
    std::string value;
    EXPECT_TRUE(parser_.getValue("/jox-config/logs/level", value));
    EXPECT_EQ(value, "2");
    EXPECT_TRUE(parser_.getValue("/jox-config/logs/usb", value));
    EXPECT_EQ(value, "1");
}

TEST_F(XmlFile, KeysOutsideTheRootAreNeitherWrittenNorFound)
{
    write("<jox-config><a>1</a></jox-config>");
    std::string value;
    EXPECT_FALSE(parser().setValue("/other/a", "2"));
    EXPECT_FALSE(parser_.getValue("/other/a", value));
    EXPECT_FALSE(parser_.getValue("", value));
    EXPECT_FALSE(parser_.getValue("/jox-config", value)) << "a key needs an element below the root";
}

TEST_F(XmlFile, ReadAllBuildsKeysFromElementPathsAndAttributes)
{
    write("<jox-config><logs><level>3</level></logs><x/><unit id=\"5\"><gain>7</gain></unit>"
          "<dup>first</dup><dup>second</dup></jox-config>");
    std::map<std::string, std::string> all;
    EXPECT_TRUE(parser().readAll(all));
    // An attribute becomes a step of the path, as in id=5, and of two elements with the same name
    // the first one wins. <x/> gets no key of its own.
    const std::map<std::string, std::string> expected = {{"/jox-config/logs/level", "3"},
                                                         {"/jox-config", ""},
                                                         {"/jox-config/unit/id=5/gain", "7"},
                                                         {"/jox-config/dup", "first"}};
    EXPECT_EQ(all, expected);
    std::string value;
    EXPECT_FALSE(parser_.getValue("/jox-config/unit/id=5/gain", value)) << "the path walk knows names only";
}

TEST_F(XmlFile, ElementWithChildrenReadsItsOwnText)
{
    write("<jox-config><logs><level>3</level></logs></jox-config>");
    // The stale start value shows that a successful read replaces the output even when the
    // element's own text is empty. The child's "3" is not part of that text.
    std::string value = "stale";
    EXPECT_TRUE(parser().getValue("/jox-config/logs", value));
    EXPECT_EQ(value, "");
}

TEST_F(XmlFile, TextIsEscapedAndReadBack)
{
    parser();
    // Unescaped, the < and & would make the saved file unreadable for the next parse.
    ASSERT_TRUE(parser_.setValue("/jox-config/name", "a<b & \"c\""));
    std::string value;
    ASSERT_TRUE(parser_.getValue("/jox-config/name", value));
    EXPECT_EQ(value, "a<b & \"c\"");
}

TEST_F(XmlFile, SetValuesWritesAllPairsInOneSave)
{
    parser();
    // The second key lacks the leading slash and still ends up under /jox-config/b/c.
    EXPECT_TRUE(parser_.setValues({{"/jox-config/a", "1"}, {"jox-config/b/c", "2"}}));
    std::map<std::string, std::string> all;
    EXPECT_TRUE(parser_.readAll(all));
    EXPECT_EQ(all["/jox-config/a"], "1");
    EXPECT_EQ(all["/jox-config/b/c"], "2");
    const std::string before = readTextFile(path_);
    // The first pair would be accepted on its own, so the unchanged file shows that one bad key
    // holds back the whole list.
    EXPECT_FALSE(parser_.setValues({{"/jox-config/d", "1"}, {"/wrong/e", "2"}}));
    EXPECT_EQ(readTextFile(path_), before) << "nothing of a refused list is saved";
}

TEST_F(XmlFile, RemoveNodeRemovesTheSubtree)
{
    write("<jox-config><logs><level>3</level><usb>1</usb></logs><keep>1</keep></jox-config>");
    EXPECT_TRUE(parser().removeNode("/jox-config/logs"));
    EXPECT_FALSE(parser_.removeNode("/jox-config/logs"));
    std::map<std::string, std::string> all;
    EXPECT_TRUE(parser_.readAll(all));
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"/jox-config/keep", "1"}}));
}

TEST_F(XmlFile, MalformedFileIsNeverChanged)
{
    // The text breaks off inside a closing tag. Treating such a file as empty and saving over it
    // would lose the settings it still holds, so both reads and changes must fail.
    write("<jox-config><logs><level>3</lev");
    const std::string before = readTextFile(path_);
    std::map<std::string, std::string> all;
    EXPECT_FALSE(parser().readAll(all));
    EXPECT_FALSE(parser_.setValue("/jox-config/logs/level", "4"));
    EXPECT_FALSE(parser_.removeNode("/jox-config/logs"));
    EXPECT_EQ(readTextFile(path_), before);
}

TEST_F(XmlFile, CarriageReturnLineEndsAreRead)
{
    write("<jox-config>\r\n\t<a>1</a>\r\n</jox-config>\r\n");
    std::string value;
    EXPECT_TRUE(parser().getValue("/jox-config/a", value));
    EXPECT_EQ(value, "1");
}

TEST_F(XmlFile, MissingFolderMakesEveryOperationFail)
{
    // The path has to change before parser() is called, because load() takes it there. Unlike a
    // missing file, a missing folder is not created.
    path_ = folder_.path() + "missing/file.xml";
    std::string value;
    EXPECT_FALSE(parser().setValue("/jox-config/a", "1"));
    EXPECT_FALSE(parser_.getValue("/jox-config/a", value));
    EXPECT_FALSE(std::filesystem::exists(path_));
}

// Time passes only while someone waits on it.
class JumpingClock final : public vexo::os::IClock {
public:
    std::chrono::steady_clock::time_point now() override { return now_; }
    // Moves the time forward without blocking, so code that sleeps on this clock reaches its
    // deadline with no real delay.
    void sleepFor(std::chrono::milliseconds duration) override { now_ += duration; }

private:
    std::chrono::steady_clock::time_point now_{};
};

TEST_F(XmlFile, ChangesWaitForAnotherWritersLockThenFailWithoutSaving)
{
    write("<jox-config><a>1</a></jox-config>");
    const std::string before = readTextFile(path_);
    JumpingClock clock;
    // This local parser hides the fixture's parser() in the rest of the test; it is needed because
    // the fixture's own parser does not run on the jumping clock.
    JOX::ParserRapidXML parser(clock);
    parser.load(path_);
    auto otherWriter = vexo::os::FileLock::acquire(vexo::os::lockPathBeside(path_));
    ASSERT_TRUE(otherWriter.held()) << otherWriter.error();
    // The clock moves only in sleepFor, so ten seconds or more after the call can come only from
    // setValue waiting for the lock.
    const auto start = clock.now();
    EXPECT_FALSE(parser.setValue("/jox-config/a", "2"));
    EXPECT_GE(clock.now() - start, std::chrono::seconds(10)) << "waited for the other writer first";
    EXPECT_FALSE(parser.setValues({{"/jox-config/b", "2"}}));
    EXPECT_FALSE(parser.removeNode("/jox-config/a"));
    EXPECT_EQ(readTextFile(path_), before);
    std::string value;
    EXPECT_TRUE(parser.getValue("/jox-config/a", value)) << "reading needs no lock";

    // The earlier failures leave no lasting state: once the lock is free, the same parser saves
    // again.
    otherWriter.release();
    EXPECT_TRUE(parser.setValue("/jox-config/a", "2"));
}

TEST_F(XmlFile, CacheAnswersWithoutTheDiskUntilAskedToRead)
{
    write("<jox-config><a>1</a></jox-config>");
    // The constructor already reads the file, so the text written next is a change the cache has
    // not seen.
    JOX::XMLParser xml(path_);
    write("<jox-config><a>2</a></jox-config>");
    std::string value;
    // The last argument asks for a fresh read. With false the answer is still 1 from memory; with
    // true it is 2 from the disk, and the cache is renewed too, so the next call with false also
    // gives 2.
    EXPECT_TRUE(xml.getValue("/jox-config/a", value, false));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(xml.getValue("/jox-config/a", value, true));
    EXPECT_EQ(value, "2");
    EXPECT_TRUE(xml.getValue("/jox-config/a", value, false));
    EXPECT_EQ(value, "2");
    EXPECT_TRUE(xml.setValue("/jox-config/b", "3"));
    EXPECT_EQ(xml.getAll().at("/jox-config/b"), "3");
}

} // namespace

namespace {

// Taken from the header, so the cases at the limit and one above it move along when the limit
// changes.
constexpr int depthLimit = JOX::xmlMaxDepth;

// A document whose elements nest `depth` deep: the root, then "a" elements,
// the innermost holding the text "1".
std::string nested(int depth, const std::string& root = "jox-config")
{
    std::string text = "<" + root + ">";
    // Counting starts at 1 because the root is the first level: depth 3 gives two "a" elements
    // inside jox-config.
    for (int i = 1; i < depth; ++i)
        text += "<a>";
    text += "1";
    for (int i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</" + root + ">";
}

std::string nestedKey(int depth)
{
    // The key of the innermost element of nested(depth) with the default root; depth 3 gives
    // /jox-config/a/a.
    std::string key = "/jox-config";
    for (int i = 1; i < depth; ++i)
        key += "/a";
    return key;
}

struct DepthCase {
    const char* name;
    int depth;
    bool accepted;
};

class DeepDocument : public XmlFile, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DeepDocument, IsReadUpToTheLimitAndRefusedBeyondItUntouched)
{
    const DepthCase& c = GetParam();
    write(nested(c.depth));
    const std::string before = readTextFile(path_);
    std::map<std::string, std::string> all;
    std::string value;
    EXPECT_EQ(parser().readAll(all), c.accepted);
    EXPECT_EQ(parser_.getValue(nestedKey(c.depth), value), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(all.at(nestedKey(c.depth)), "1");
        EXPECT_EQ(value, "1");
        return;
    }
    // A refused document yields no entries at all, not the part above the limit.
    EXPECT_TRUE(all.empty());
    // This key is only two levels deep, so the refusal must come from the depth of the file and
    // not from that of the key.
    EXPECT_FALSE(parser_.setValue("/jox-config/b", "2"));
    EXPECT_FALSE(parser_.setValueIfMissing("/jox-config/b", "2"));
    EXPECT_FALSE(parser_.setValues({{"/jox-config/b", "2"}}));
    EXPECT_FALSE(parser_.removeNode("/jox-config/a"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which at depth 60000
    // hold about 420,000 characters each.
    EXPECT_TRUE(readTextFile(path_) == before) << "the file was rewritten";
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepDocument,
                         ::testing::Values(DepthCase{"AtTheLimit", depthLimit, true},
                                           DepthCase{"OneLevelTooDeep", depthLimit + 1, false},
                                           DepthCase{"ThreeThousand", 3000, false},
                                           DepthCase{"SixtyThousand", 60000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The writer indents one tab per level: a key deeper than the reader accepts
// is never written, so no file grows by the square of its depth.
TEST_F(XmlFile, KeysDeeperThanTheLimitAreNeverWritten)
{
    write("<jox-config><a>1</a></jox-config>");
    const std::string before = readTextFile(path_);
    EXPECT_FALSE(parser().setValue(nestedKey(depthLimit + 1), "2"));
    // The first key is fine by itself, but the second is one level too deep and nothing of the
    // list is saved.
    EXPECT_FALSE(parser_.setValues({{"/jox-config/b", "1"}, {nestedKey(depthLimit + 1), "2"}}));
    EXPECT_EQ(readTextFile(path_), before);
    // The root counts as a level of the key, so this key has exactly depthLimit elements and is
    // the deepest that can be written and read back.
    EXPECT_TRUE(parser_.setValue(nestedKey(depthLimit), "2"));
    std::string value;
    EXPECT_TRUE(parser_.getValue(nestedKey(depthLimit), value));
    EXPECT_EQ(value, "2");
}

} // namespace
