/*
 * Checks how vendor XML files in a deployment folder become firmware entries and unit texts. A
 * test writes files into its own temporary folder, then has them read through findFirmware,
 * loadIfNeeded or parseFile, and looks at the entry found or at the tables. Two kinds of fault are
 * kept apart: a bad unit element is dropped alone, while a bad vendor, host or nesting fails the
 * whole file. Other tests cover the log line for a failed file and which files the folder walk
 * picks up.
 */
#include <core/file/deployment_config.h>
#include <core/file/xml_limits.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The host version find() asks for unless a test gives another; files match it exactly with build
// 5973 or through a wildcard.
constexpr JOX::VersionInfo software{19, 0, 5973};

// GoogleTest builds a new fixture for each test, so the folder starts empty and the tables hold
// nothing from an earlier test.
class Deployment : public ::testing::Test {
protected:
    void file(const std::string& name, const std::string& text)
    {
        // The name may contain folders, as in "sub/deep/a.xml", so the parents are created first.
        // The stream is a temporary that closes at the end of its statement, which puts the text
        // on disk before a parse starts.
        const fs::path path = folder_.path() + name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // The vendor name acme matters beyond the XML: it becomes a folder in the paths built from
    // rpath.
    static std::string vendor(int id, const std::string& body)
    {
        return "<vexo-vendor-config version=\"1\"><vendor id=\"" + std::to_string(id) + "\" name=\"acme\">" + body +
               "</vendor></vexo-vendor-config>";
    }
    // With conditional set, the path given back is that of the conditional firmware, while the
    // version is still that of the unit's firmware element.
    bool find(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion, JOX::FirmwareInfo& info,
              bool conditional = false, JOX::VersionInfo host = software)
    {
        return config_.findFirmware(vendorId, hwType, hwVersion, host, conditional, info);
    }

    // Must stay declared before config_, which is initialised from its path; members are
    // initialised in the order of declaration.
    vexo::test::TempFolder folder_;
    JOX::DeploymentConfig config_{folder_.path()};
};

TEST_F(Deployment, FirstFileWinsForHostVersionsLastFileForUnitTexts)
{
    file("a.xml", vendor(2, "<versions><vexo-host major=\"19\" minor=\"0\" build=\"*\">"
                            "<unit hw-type=\"3\"><firmware major=\"1\" minor=\"0\" build=\"0\" apath=\"/a.hex\"/></unit>"
                            "</vexo-host></versions><units><unit hw-type=\"3\" name=\"First\"/></units>"));
    file("b.xml", vendor(2, "<versions><vexo-host major=\"19\" minor=\"0\" build=\"*\">"
                            "<unit hw-type=\"3\"><firmware major=\"2\" minor=\"0\" build=\"0\" apath=\"/b.hex\"/></unit>"
                            "</vexo-host></versions><units><unit hw-type=\"3\" name=\"Second\"/></units>"));
    JOX::FirmwareInfo info;
    // No explicit load is needed before this: findFirmware has the folder read itself. The name
    // lookup below relies on that having happened.
    ASSERT_TRUE(find(2, 3, 1, info));
    EXPECT_EQ(info.path, "/a.hex");
    std::string name;
    // Both files name vendor 2 and type 3. Firmware keeps the entry from a.xml, which is read
    // first, while the later b.xml overwrites the name.
    ASSERT_TRUE(JOX::DeploymentConfig::lookup(config_.unitNames(), 2, 3, name));
    EXPECT_EQ(name, "Second");
}

TEST_F(Deployment, ExactHostVersionIsTriedBeforeTheWildcard)
{
    // The wildcard host stands first in the file, so the exact entry for type 3 can win only by
    // rank, not by position. Type 5 is missing from the exact host and is found through the
    // wildcard, even for build 5973.
    file("a.xml", vendor(2, "<versions>"
                            "<vexo-host major=\"19\" minor=\"0\" build=\"*\">"
                            "<unit hw-type=\"3\"><firmware major=\"9\" minor=\"9\" build=\"9\" apath=\"/wild3.hex\"/></unit>"
                            "<unit hw-type=\"5\"><firmware major=\"9\" minor=\"9\" build=\"9\" apath=\"/wild5.hex\"/></unit>"
                            "</vexo-host>"
                            "<vexo-host major=\"19\" minor=\"0\" build=\"5973\">"
                            "<unit hw-type=\"3\"><firmware major=\"1\" minor=\"2\" build=\"3\" apath=\"/exact3.hex\"/></unit>"
                            "</vexo-host></versions>"));
    JOX::FirmwareInfo info;
    ASSERT_TRUE(find(2, 3, 0, info));
    EXPECT_EQ(info.path, "/exact3.hex");
    EXPECT_EQ(info.version, (JOX::VersionInfo{1, 2, 3}));
    ASSERT_TRUE(find(2, 5, 0, info));
    EXPECT_EQ(info.path, "/wild5.hex");
    // Only the build is a wildcard: 19.0.1 matches, 19.1.5973 does not, because its minor number
    // differs.
    EXPECT_TRUE(find(2, 5, 0, info, false, {19, 0, 1}));
    EXPECT_FALSE(find(2, 5, 0, info, false, {19, 1, 5973}));
}

TEST_F(Deployment, HostMajorWildcardFailsTheWholeFile)
{
    file("a.xml", vendor(2, "<versions><vexo-host major=\"*\" minor=\"0\" build=\"1\">"
                            "<unit hw-type=\"3\"><firmware apath=\"/x.hex\"/></unit></vexo-host></versions>"
                            "<units><unit hw-type=\"3\" name=\"Never\"/></units>"));
    // The build and minor number may be wildcards, the major number may not. The units list after
    // the host is lost too, though it is well formed.
    EXPECT_FALSE(config_.parseFile(folder_.path() + "a.xml"));
    JOX::FirmwareInfo info;
    EXPECT_FALSE(find(2, 3, 0, info));
    std::string name;
    EXPECT_FALSE(JOX::DeploymentConfig::lookup(config_.unitNames(), 2, 3, name));
}

TEST_F(Deployment, HardwareVersionWildcards)
{
    file("a.xml", vendor(2, "<versions><vexo-host major=\"19\" minor=\"*\" build=\"*\">"
                            "<unit hw-type=\"3\"><firmware apath=\"/any3.hex\"/></unit>"
                            "<unit hw-type=\"4\" hw-version=\"*\"><firmware apath=\"/any4.hex\"/></unit>"
                            "<unit hw-type=\"5\" hw-version=\"2\"><firmware apath=\"/v2.hex\"/></unit>"
                            "</vexo-host></versions>"));
    JOX::FirmwareInfo info;
    // An absent hw-version means the same as "*", so type 3 matches version 17. Type 5 is bound to
    // version 2 and refuses 3.
    EXPECT_TRUE(find(2, 3, 17, info));
    EXPECT_TRUE(find(2, 4, 1, info));
    EXPECT_TRUE(find(2, 5, 2, info));
    EXPECT_FALSE(find(2, 5, 3, info));
    EXPECT_TRUE(find(2, 5, 0xFFFF, info)) << "an asked 0xFFFF matches any entry";
    // 0xFFFE is the wildcard stored for a field the file leaves out, a different value from the
    // 0xFFFF a caller passes to ask for any hardware version.
    EXPECT_EQ(info.version, (JOX::VersionInfo{0xFFFE, 0xFFFE, 0xFFFE})) << "absent fields are wildcards";
}

TEST_F(Deployment, BadUnitElementsAreDroppedAlone)
{
    // In order: version 0.0.0, no firmware element, no type, a type that is no number, a version
    // that is no number, and one good unit. Giving only the major number is enough for a version.
    file("a.xml", vendor(2, "<versions><vexo-host major=\"19\" minor=\"0\" build=\"*\">"
                            "<unit hw-type=\"3\"><firmware major=\"0\" minor=\"0\" build=\"0\" apath=\"/zero.hex\"/></unit>"
                            "<unit hw-type=\"4\"><other/></unit>"
                            "<unit><firmware apath=\"/notype.hex\"/></unit>"
                            "<unit hw-type=\"abc\"><firmware apath=\"/badtype.hex\"/></unit>"
                            "<unit hw-type=\"6\"><firmware major=\"x\" apath=\"/badversion.hex\"/></unit>"
                            "<unit hw-type=\"7\"><firmware major=\"1\" apath=\"/good.hex\"/></unit>"
                            "</vexo-host></versions>"));
    EXPECT_TRUE(config_.parseFile(folder_.path() + "a.xml"));
    JOX::FirmwareInfo info;
    // The two elements without a usable type have no number to ask for, so they are not in this
    // list.
    for (std::uint16_t type : {3, 4, 6})
        EXPECT_FALSE(find(2, type, 0, info)) << type;
    ASSERT_TRUE(find(2, 7, 0, info));
    EXPECT_EQ(info.path, "/good.hex");
}

TEST_F(Deployment, EmptyHostEndsTheFileBeforeItsUnitsList)
{
    file("a.xml", vendor(2, "<versions><vexo-host major=\"19\" minor=\"0\" build=\"1\">"
                            "<unit hw-type=\"3\"><firmware apath=\"/x.hex\"/></unit></vexo-host>"
                            "<vexo-host major=\"19\" minor=\"0\" build=\"2\"/></versions>"
                            "<units><unit hw-type=\"3\" name=\"Never\"/></units>"));
    EXPECT_FALSE(config_.parseFile(folder_.path() + "a.xml"));
    JOX::FirmwareInfo info;
    // The host for build 1 was complete and came before the empty one, yet it is not kept either:
    // a file that fails adds no host entries.
    EXPECT_FALSE(find(2, 3, 0, info, false, {19, 0, 1}));
    EXPECT_TRUE(config_.unitNames().empty());
}

TEST_F(Deployment, UnitsOnlyFileAddsTexts)
{
    file("a.xml", vendor(3, "<units><unit hw-type=\"1\" name=\"N\" description=\"D\" dev=\"atsam3x8c\"/>"
                            "<unit name=\"no type\"/><unit hw-type=\"x\" name=\"bad\"/></units>"));
    EXPECT_TRUE(config_.parseFile(folder_.path() + "a.xml"));
    std::string text;
    ASSERT_TRUE(JOX::DeploymentConfig::lookup(config_.unitDescriptions(), 3, 1, text));
    EXPECT_EQ(text, "D");
    ASSERT_TRUE(JOX::DeploymentConfig::lookup(config_.unitDevices(), 3, 1, text));
    EXPECT_EQ(text, "atsam3x8c");
    // The elements without a type or with type "x" add nothing, so vendor 3 has just the name of
    // type 1.
    EXPECT_EQ(config_.unitNames().at(3).size(), 1u);
}

TEST_F(Deployment, FirmwarePathKindsAndConditionalFirmware)
{
    file("a.xml", vendor(2, "<versions><vexo-host major=\"19\" minor=\"0\" build=\"*\">"
                            "<unit hw-type=\"1\"><firmware major=\"1\" path=\"hw/rel.hex\" apath=\"/abs.hex\"/></unit>"
                            "<unit hw-type=\"2\"><firmware major=\"1\" rpath=\"r.hex\"/></unit>"
                            "<unit hw-type=\"3\"><firmware major=\"1\" minor=\"2\" build=\"3\" apath=\"/main.hex\" "
                            "conditional-firmware-path=\"hw/fpga.mcs\"/></unit>"
                            "<unit hw-type=\"4\"><firmware major=\"1\"/></unit>"
                            "</vexo-host></versions>"));
    const std::string base = vexo::test::dataFolder();
    JOX::FirmwareInfo info;
    ASSERT_TRUE(find(2, 1, 0, info));
    // When both are given, path wins over apath. It is taken relative to the data folder, not to
    // the folder the XML file lies in, whereas apath is used as it stands.
    EXPECT_EQ(info.path, base + "hw/rel.hex");
    ASSERT_TRUE(find(2, 2, 0, info));
    // rpath is looked up below deploy/bin in a folder with the vendor's name.
    EXPECT_EQ(info.path, base + "deploy/bin/acme/r.hex");
    ASSERT_TRUE(find(2, 3, 0, info, true));
    EXPECT_EQ(info.path, base + "hw/fpga.mcs");
    EXPECT_EQ(info.version, (JOX::VersionInfo{1, 2, 3}));
    // A missing conditional file is not a failed search: the call returns true with an empty path
    // and a default version, so callers have to check the path as well.
    ASSERT_TRUE(find(2, 4, 0, info, true)) << "found, but without a conditional file";
    EXPECT_EQ(info.path, "");
    EXPECT_EQ(info.version, JOX::VersionInfo{});
}

TEST_F(Deployment, OnlyLowerCaseXmlFilesBelowTheFolderAreRead)
{
    const std::string body = "<units><unit hw-type=\"1\" name=\"N\"/></units>";
    file("sub/deep/a.xml", vendor(4, body));
    file("b.XML", vendor(5, body));
    file("c.txt", vendor(6, body));
    // Cut off in the middle of a tag. It adds no vendor and does not keep the other files from
    // being read.
    file("d.xml", "<vexo-vendor-config><vendor id=\"7\"");
    config_.loadIfNeeded();
    // Vendor 4 alone remains: the ending is compared with its case, so b.XML is passed over just
    // like c.txt.
    EXPECT_EQ(config_.unitNames().size(), 1u);
    EXPECT_EQ(config_.unitNames().count(4), 1u);
}

TEST_F(Deployment, MalformedOrMisnamedFilesFail)
{
    // Each text has one fault and is otherwise as plain as possible, so the fault named is what
    // fails it. The host cases carry a unit with firmware, since an empty host would fail for that
    // reason.
    const std::pair<const char*, const char*> cases[] = {
        {"malformed", "<vexo-vendor-config><vendor"},
        {"wrongRoot", "<config><vendor id=\"1\" name=\"x\"/></config>"},
        {"noVendor", "<vexo-vendor-config/>"},
        {"vendorWithoutName", "<vexo-vendor-config><vendor id=\"1\"/></vexo-vendor-config>"},
        {"badVendorId", "<vexo-vendor-config><vendor id=\"q\" name=\"x\"/></vexo-vendor-config>"},
        {"emptyVersions", "<vexo-vendor-config><vendor id=\"1\" name=\"x\"><versions/></vendor></vexo-vendor-config>"},
        {"hostWithoutBuild",
         "<vexo-vendor-config><vendor id=\"1\" name=\"x\"><versions><vexo-host major=\"1\" minor=\"0\">"
         "<unit hw-type=\"1\"><firmware/></unit></vexo-host></versions></vendor></vexo-vendor-config>"},
        {"zeroHost",
         "<vexo-vendor-config><vendor id=\"1\" name=\"x\"><versions><vexo-host major=\"0\" minor=\"0\" build=\"0\">"
         "<unit hw-type=\"1\"><firmware/></unit></vexo-host></versions></vendor></vexo-vendor-config>"},
    };
    for (const auto& [name, text] : cases) {
        file(std::string(name) + ".xml", text);
        EXPECT_FALSE(config_.parseFile(folder_.path() + name + ".xml")) << name;
    }
    EXPECT_FALSE(config_.parseFile(folder_.path() + "missing.xml"));
}

TEST_F(Deployment, DeeplyNestedFilesAreRefused)
{
    // The nest sits inside the root and vendor elements, so xmlMaxDepth levels of it already
    // exceed the limit by two. The far larger depth checks that the parser gives up at the limit
    // however deep the text goes on.
    for (int depth : {JOX::xmlMaxDepth, 60000}) {
        std::string deep;
        for (int i = 0; i < depth; ++i)
            deep += "<x>";
        for (int i = 0; i < depth; ++i)
            deep += "</x>";
        // The valid units list comes before the nest, so the empty table below shows that nothing
        // read ahead of the fault is kept.
        file("deep.xml", vendor(2, "<units><unit hw-type=\"3\" name=\"Deep\"/></units>" + deep));
        EXPECT_FALSE(config_.parseFile(folder_.path() + "deep.xml")) << depth;
        EXPECT_TRUE(config_.unitNames().empty()) << depth;
    }
}

// A link to a folder is never entered: a link back up would read the same
// files over and over, and a link elsewhere (up to "/") would walk whatever it
// names. Links to files are files.
TEST_F(Deployment, ADroppedFileIsNamedWithWhatWasWrong)
{
    // Has to exist before the files are parsed, or their reports would not be captured.
    vexo::test::LogCapture log;
    std::string deep;
    for (int i = 0; i < JOX::xmlMaxDepth; ++i)
        deep += "<x>";
    for (int i = 0; i < JOX::xmlMaxDepth; ++i)
        deep += "</x>";
    const std::pair<const char*, std::string> cases[] = {
        {"deep.xml", vendor(2, deep)},
        {"damaged.xml", "<vexo-vendor-config><vendor"},
        {"host.xml", vendor(2, "<versions><vexo-host major=\"1\"/></versions>")},
    };
    for (const auto& [name, text] : cases) {
        file(name, text);
        EXPECT_FALSE(config_.parseFile(folder_.path() + name));
    }
    const auto lines = log.defaultLines();
    const std::pair<const char*, const char*> reports[] = {
        {"deep.xml", "nested deeper than 256 levels"},
        {"damaged.xml", "expected > at byte 27"},
        {"host.xml", "vexo-host parsing failed"},
    };
    for (const auto& [name, what] : reports) {
        const long at = vexo::test::LogCapture::lineOf(lines, folder_.path() + name + ": ");
        // lineOf gives a negative number when no line matches. The assertion ends the test then,
        // before the number is used as an index.
        ASSERT_GE(at, 0) << name;
        EXPECT_NE(lines[static_cast<std::size_t>(at)].find(what), std::string::npos) << lines[static_cast<std::size_t>(at)];
    }
}

TEST_F(Deployment, LinkedFoldersAreNotEntered)
{
    vexo::test::TempFolder outside;
    const std::string body = "<units><unit hw-type=\"1\" name=\"N\"/></units>";
    file("b.xml", vendor(4, body));
    file("sub/a.xml", vendor(5, body));
    // Lies outside the folder, so vendor 6 can be reached only through the file link
    // sub/linked.xml, as the folder link sub/away is not followed.
    std::ofstream(outside.path() + "c.xml") << vendor(6, body);
    fs::create_directory_symlink("..", folder_.path() + "sub/loop");
    fs::create_directory_symlink(outside.path(), folder_.path() + "sub/away");
    fs::create_directory_symlink("/", folder_.path() + "sub/root");
    fs::create_symlink(outside.path() + "c.xml", folder_.path() + "sub/linked.xml");

    const std::string base = folder_.path();
    // The expected lists are in sorted order, which also fixes which file counts as first when
    // several describe the same unit.
    EXPECT_EQ(JOX::listFilesRecursive(base, false, "xml"),
              (std::vector<std::string>{base + "b.xml", base + "sub/a.xml", base + "sub/linked.xml"}));
    // Asking for folders as well, with no ending given, adds sub but none of the three folder
    // links: they are neither entered nor listed.
    EXPECT_EQ(JOX::listFilesRecursive(base, true, ""),
              (std::vector<std::string>{base + "b.xml", base + "sub", base + "sub/a.xml", base + "sub/linked.xml"}));
    config_.loadIfNeeded();
    // Vendors 4, 5 and 6, the last one through the linked file.
    EXPECT_EQ(config_.unitNames().size(), 3u);
}

TEST(DeploymentFolder, MissingFolderLeavesTablesEmpty)
{
    // A missing folder counts as an empty one: the search answers false and the listing is empty,
    // with no exception to handle.
    JOX::DeploymentConfig config("/nonexistent/deploy/config/");
    JOX::FirmwareInfo info;
    EXPECT_FALSE(config.findFirmware(1, 1, 0, software, false, info));
    EXPECT_TRUE(JOX::listFilesRecursive("/nonexistent/", false, "").empty());
}

} // namespace
