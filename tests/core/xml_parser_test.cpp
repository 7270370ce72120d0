#include <core/file/parser_rapidxml.h>
#include <core/file/xml_parser.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using vexo::test::readTextFile;

class XmlFile : public ::testing::Test {
protected:
    void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    JOX::ParserRapidXML& parser()
    {
        parser_.load(path_);
        return parser_;
    }

    vexo::test::TempFolder folder_;
    std::string path_ = folder_.path() + "file.xml";
    JOX::ParserRapidXML parser_;
};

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
    EXPECT_TRUE(parser_.setValue("/jox-config/a", "1"));
    EXPECT_TRUE(parser_.getValue("/jox-config/a", value));
    EXPECT_EQ(value, "1");
}

TEST_F(XmlFile, SetValueIfMissingNeverOverwrites)
{
    write("<jox-config><logs><level>2</level></logs></jox-config>");
    const std::string before = readTextFile(path_);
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
    std::string value = "stale";
    EXPECT_TRUE(parser().getValue("/jox-config/logs", value));
    EXPECT_EQ(value, "");
}

TEST_F(XmlFile, TextIsEscapedAndReadBack)
{
    parser();
    ASSERT_TRUE(parser_.setValue("/jox-config/name", "a<b & \"c\""));
    std::string value;
    ASSERT_TRUE(parser_.getValue("/jox-config/name", value));
    EXPECT_EQ(value, "a<b & \"c\"");
}

TEST_F(XmlFile, SetValuesWritesAllPairsInOneSave)
{
    parser();
    EXPECT_TRUE(parser_.setValues({{"/jox-config/a", "1"}, {"jox-config/b/c", "2"}}));
    std::map<std::string, std::string> all;
    parser_.readAll(all);
    EXPECT_EQ(all["/jox-config/a"], "1");
    EXPECT_EQ(all["/jox-config/b/c"], "2");
    const std::string before = readTextFile(path_);
    EXPECT_FALSE(parser_.setValues({{"/jox-config/d", "1"}, {"/wrong/e", "2"}}));
    EXPECT_EQ(readTextFile(path_), before) << "nothing of a refused list is saved";
}

TEST_F(XmlFile, RemoveNodeRemovesTheSubtree)
{
    write("<jox-config><logs><level>3</level><usb>1</usb></logs><keep>1</keep></jox-config>");
    EXPECT_TRUE(parser().removeNode("/jox-config/logs"));
    EXPECT_FALSE(parser_.removeNode("/jox-config/logs"));
    std::map<std::string, std::string> all;
    parser_.readAll(all);
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"/jox-config/keep", "1"}}));
}

TEST_F(XmlFile, MalformedFileIsNeverChanged)
{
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
    path_ = folder_.path() + "missing/file.xml";
    std::string value;
    EXPECT_FALSE(parser().setValue("/jox-config/a", "1"));
    EXPECT_FALSE(parser_.getValue("/jox-config/a", value));
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(XmlFile, CacheAnswersWithoutTheDiskUntilAskedToRead)
{
    write("<jox-config><a>1</a></jox-config>");
    JOX::XMLParser xml(path_);
    write("<jox-config><a>2</a></jox-config>");
    std::string value;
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
