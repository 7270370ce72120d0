// The VST3 host: discovery keys, the module folder rule, class modes and
// the host application's answers.
#include <host/plugin_provider.h>
#include <host/vst3_host.h>

#include <test_support/temp_data_folder.h>

#include <vst3/imessage.h>
#include <vst3/kit/string_convert.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The name goes directly behind "vst3/", so a name with "/" in it reaches into a bundle.
std::string vst3Path(const std::string& name)
{
    return vexo::test::dataFolder() + "vst3/" + name;
}

// This holds the parts of an entry that a test can predict. The module pointer is left out, and
// the path is cut to its file name because the data folder differs between runs.
struct Summary {
    std::uint16_t hwType;
    std::uint16_t hwVersion;
    std::string file;
    int vst3Type;
    bool operator==(const Summary&) const = default;
};

// The test framework finds this operator through the type's namespace and uses it to print both
// sides when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Summary& s)
{
    return out << "{" << s.hwType << ", " << s.hwVersion << ", " << s.file << ", " << s.vst3Type << "}";
}

std::vector<Summary> summaries(const VST3Host& host)
{
    std::vector<Summary> out;
    // The file name starts one past the last '/'. Without a '/' the search gives npos, and npos +
    // 1 wraps to 0, so the whole path is kept.
    for (const HostEntry& e : host.entries())
        out.push_back({e.hwType, e.hwVersion, e.path.substr(e.path.find_last_of('/') + 1), e.vst3Type});
    return out;
}

class HostDiscovery : public testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // The files exist but hold no library. An entry needs only the existing file, so discovery
        // can be tested without a real plug-in.
        for (const char* name : {"a.vst3", "b.vst3", "c.vst3"})
            vexo::test::writeDataFile(std::string("vst3/") + name, "not a module");
        // This file lies one level above the vst3 folder, where the two escaping paths in the
        // cases lead. It has to exist, or those cases would be refused merely as missing files.
        vexo::test::writeDataFile("outside.vst3", "not a module either");
        // Bundles whose library lies outside the folder by a link at each
        // level, beside a whole bundle inside it; their libraries load
        // nothing.
        const std::string library = "/Contents/x86_64-linux/";
        vexo::test::writeDataFile("vst3/whole.vst3" + library + "whole.so", "library");
        vexo::test::writeDataFile("elsewhere/x86_64-linux/contents.so", "library");
        vexo::test::writeDataFile("elsewhere/x86_64-linux/library.so", "library");
        vexo::test::writeDataFile("elsewhere/bundle.vst3" + library + "bundle.so", "library");
        // Only the bundle folder itself is made here, because its Contents becomes a link. The
        // library bundle gets real folders all the way down, and only the file in them is a link.
        fs::create_directories(vst3Path("contents.vst3"));
        fs::create_directories(vst3Path("library.vst3" + library));
        const auto link = [](const std::string& target, const std::string& at) {
            // An existing name would make create_symlink() throw. remove() deletes the link and
            // not what it points to, and it does not complain when nothing is there.
            fs::remove(at); // the fixture of an earlier test in this process
            fs::create_symlink(vexo::test::dataFolder() + target, at);
        };
        // Through this link Contents/x86_64-linux/contents.so leads to
        // elsewhere/x86_64-linux/contents.so, so the library is found but lies outside the folder.
        link("elsewhere", vst3Path("contents.vst3/Contents"));
        link("elsewhere/x86_64-linux/library.so", vst3Path("library.vst3" + library + "library.so"));
        link("elsewhere/bundle.vst3", vst3Path("bundle.vst3"));
    }
};

TEST_F(HostDiscovery, ConfigurationKeysGiveEntries)
{
    const std::string p = "/jox-config/plugins/plugin/";
    struct Case {
        const char* name;
        // The map hands out its keys in sorted order. That decides the case of one file under two
        // types: HWType=5 sorts before HWType=6, so the entry belongs to 5.
        std::map<std::string, std::string> keys;
        std::vector<Summary> entries;
    };
    // Without a type key the mode is 255. The words are matched with their case, so "stereo" gives
    // 1 while "Stereo" stays at 255. In the deeper escape "x/.." cancels out and the second ".."
    // leaves the folder.
    const Case cases[] = {
        {"type and version", {{p + "HWType=12/HWVersion=2/vst3", "a.vst3"}}, {{12, 2, "a.vst3", 255}}},
        {"no version gives 1", {{p + "HWType=12/vst3", "a.vst3"}}, {{12, 1, "a.vst3", 255}}},
        {"no type gives none", {{p + "HWVersion=2/vst3", "a.vst3"}}, {}},
        {"type 0 gives none", {{p + "HWType=0/vst3", "a.vst3"}}, {}},
        {"an item holding the name counts", {{p + "HWTypeX=3/vst3", "a.vst3"}}, {{3, 1, "a.vst3", 255}}},
        {"an item without '=' is passed over", {{p + "HWType/HWType=4/vst3", "a.vst3"}}, {{4, 1, "a.vst3", 255}}},
        {"the OSX key counts too", {{p + "HWType=5/vst3OSX", "b.vst3"}}, {{5, 1, "b.vst3", 255}}},
        {"a missing file gives none", {{p + "HWType=5/vst3", "none.vst3"}}, {}},
        {"one file, one entry", {{p + "HWType=5/vst3", "a.vst3"}, {p + "HWType=6/vst3", "a.vst3"}},
         {{5, 1, "a.vst3", 255}}},
        {"a path out of the folder is refused", {{p + "HWType=5/vst3", "../outside.vst3"}}, {}},
        {"a deeper escape is refused", {{p + "HWType=5/vst3", "x/../../outside.vst3"}}, {}},
        {"a whole bundle inside is taken", {{p + "HWType=5/vst3", "whole.vst3"}}, {{5, 1, "whole.vst3", 255}}},
        {"a linked bundle folder is refused", {{p + "HWType=5/vst3", "bundle.vst3"}}, {}},
        {"a bundle whose Contents link out is refused", {{p + "HWType=5/vst3", "contents.vst3"}}, {}},
        {"a bundle whose library links out is refused", {{p + "HWType=5/vst3", "library.vst3"}}, {}},
        {"type keys choose the mode",
         {{p + "HWType=7/vst3", "a.vst3"}, {p + "HWType=7/vst3Type", "multi"},
          {p + "HWType=8/HWVersion=3/vst3", "b.vst3"}, {p + "HWType=8/HWVersion=3/vst3Type", "stereo"},
          {p + "HWType=9/vst3", "c.vst3"}, {p + "HWType=9/vst3Type", "Stereo"}},
         {{7, 1, "a.vst3", 5}, {8, 3, "b.vst3", 1}, {9, 1, "c.vst3", 255}}},
    };
    for (const Case& c : cases) {
        // The host is counted by reference and starts with one, so it is created with new and
        // ended by release(). The modules are given back first, while the host still exists.
        auto* host = new VST3Host;
        host->addEntriesFrom(c.keys);
        EXPECT_EQ(summaries(*host), c.entries) << c.name;
        for (const HostEntry& e : host->entries())
            EXPECT_NE(e.module, nullptr) << c.name << ": a file that does not load still has its module";
        host->releaseModules();
        host->release();
    }
}

TEST_F(HostDiscovery, ANumberThatIsNoneEndsTheDiscoveryAtItsKey)
{
    // The names a, b and c fix the sorted order of the keys. The entry of a is made before b
    // throws and stays, and c is never reached.
    const std::string p = "/jox-config/plugins/";
    auto* host = new VST3Host;
    EXPECT_THROW(host->addEntriesFrom({{p + "a/HWType=4/vst3", "a.vst3"}, {p + "b/HWType=x/vst3", "b.vst3"},
                                       {p + "c/HWType=6/vst3", "c.vst3"}}),
                 std::invalid_argument);
    EXPECT_EQ(summaries(*host), std::vector<Summary>({{4, 1, "a.vst3", 255}}));
    host->releaseModules();
    host->release();
}

TEST_F(HostDiscovery, DiscoveryReadsTheMainConfigurationOnce)
{
    vexo::test::writeDataFile("config/joxconfig.xml",
                              "<jox-config><plugins><plugin HWType=\"24\" HWVersion=\"1\"><vst3>a.vst3</vst3>"
                              "<vst3Type>mono</vst3Type></plugin></plugins></jox-config>");
    auto* host = new VST3Host;
    // The host becomes the shared context through discovery, not through its construction.
    EXPECT_EQ(hostContext(), nullptr);
    host->discoverPlugins();
    EXPECT_EQ(summaries(*host), std::vector<Summary>({{24, 1, "a.vst3", 0}}));
    EXPECT_EQ(hostContext(), static_cast<IHostApplication*>(host));
    host->discoverPlugins();
    EXPECT_EQ(host->entries().size(), 1u) << "once until released";
    HostEntry entry;
    // 0xFFFF asks for the type alone. Any other number must match the entry, so version 2 does not
    // find the entry of version 1.
    EXPECT_TRUE(host->findEntry(24, 0xFFFF, entry)) << "any version";
    EXPECT_FALSE(host->findEntry(24, 2, entry));
    EXPECT_EQ(host->getVst3Type(25, 1), 255);
    EXPECT_EQ(host->createPlugin(24, 1, 255), nullptr) << "a module that did not load has no factory";
    EXPECT_EQ(host->createPlugin(25, 1, 255), nullptr) << "no entry";
    // Releasing the modules also withdraws the context and resets the discovered state.
    host->releaseModules();
    EXPECT_EQ(hostContext(), nullptr);
    EXPECT_FALSE(host->discovered());
    host->release();
}

TEST(HostModulePaths, NormalisedPathsFindTheSameModule)
{
    vexo::test::writeDataFile("vst3/a.vst3", "x");
    auto* host = new VST3Host;
    // The entry is passed without a module, and createEntry() fills that in.
    ASSERT_TRUE(host->createEntry({3, 1, vst3Path("a.vst3"), nullptr, 255}));
    EXPECT_FALSE(host->createEntry({4, 1, vst3Path("a.vst3"), nullptr, 255})) << "the same path";
    // Entries are told apart by the path as written, modules by the normalised path. The doubled
    // slash therefore gets past the check for duplicates as a second entry but leads to the module
    // that is already there.
    const std::string doubled = vexo::test::dataFolder() + "vst3//a.vst3";
    EXPECT_EQ(host->findModuleByPath(doubled), host->entries()[0].module);
    ASSERT_TRUE(host->createEntry({5, 1, doubled, nullptr, 255}));
    EXPECT_EQ(host->entries()[1].module, host->entries()[0].module) << "shared, one reference each";
    EXPECT_EQ(host->findModuleByPath(vst3Path("b.vst3")), nullptr);
    host->releaseModules();
    host->release();
}

TEST(HostClasses, ModeFromTheClassName)
{
    struct Case {
        const char* name;
        int mode;
        bool known;
    };
    // The words are tried in the order stereo, mono, _16, and the first that occurs decides:
    // "stereo mono _16" gives 1 and "mono_16" gives 0. A name without any of them also gives 0, so
    // only the flag tells it from a mono class. Upper case does not match.
    const Case cases[] = {
        {"vtThing stereo", 1, true}, {"vtThing mono", 0, true},    {"vtThing_16", 5, true},
        {"stereo mono _16", 1, true}, {"mono_16", 0, true},        {"vtCrestor", 0, false},
        {"Stereo", 0, false},        {"MONO", 0, false},           {"", 0, false},
    };
    for (const Case& c : cases) {
        // The field starts as zeros and the copy stops one byte short of its end, so it is always
        // terminated.
        char field[PClassInfo::kNameSize]{};
        std::strncpy(field, c.name, sizeof field - 1);
        // The flag starts as the opposite of the expected value, so a function that never sets it
        // fails the test.
        bool known = !c.known;
        EXPECT_EQ(classModeFromName(field, &known), c.mode) << c.name;
        EXPECT_EQ(known, c.known) << c.name;
    }
}

TEST(HostClasses, ClassIdTextIsTheRegistryForm)
{
    // The first four bytes appear reversed as one number, then two pairs reversed, and the last
    // eight in order: 01 02 03 04 becomes 04030201 and 05 06 becomes 0605. The bytes from AB to EF
    // are negative where char is signed, so they also show that each one prints as just two
    // digits.
    const TUID cid = {'\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x07', '\x08',
                      '\x09', '\x0a', '\xab', '\xcd', '\xef', '\x10', '\x20', '\x30'};
    EXPECT_EQ(classIdText(cid), "{04030201-0605-0807-090A-ABCDEF102030}");
}

TEST(HostClasses, BundlesNameTheirSharedObject)
{
    // A trailing slash is dropped before the name is taken. A path without the .vst3 ending is
    // returned as it is, and so is one whose last part is nothing but that ending.
    EXPECT_EQ(bundleBinaryPath("/p/vtx.vst3"), "/p/vtx.vst3/Contents/x86_64-linux/vtx.so");
    EXPECT_EQ(bundleBinaryPath("/p/vtx.vst3/"), "/p/vtx.vst3/Contents/x86_64-linux/vtx.so");
    EXPECT_EQ(bundleBinaryPath("/p/plain.so"), "/p/plain.so");
    EXPECT_EQ(bundleBinaryPath("/p/.vst3"), "/p/.vst3");
}

TEST(HostApplication, NameMessagesAndLists)
{
    auto* host = new VST3Host;
    String128 name{};
    EXPECT_EQ(host->getName(name), kResultOk);
    EXPECT_EQ(StringConvert::convert(StringConvert::view(name)), "VST3Host");

    void* obj = nullptr;
    TUID messageId;
    // The ids are copied into plain 16-byte arrays, the form in which createInstance() takes them.
    std::memcpy(messageId, IMessage::iid.bytes, 16);
    TUID listId;
    std::memcpy(listId, IAttributeList::iid.bytes, 16);
    ASSERT_EQ(host->createInstance(messageId, messageId, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // A created object comes with a reference that belongs to the caller, so it is released here
    // through the interface that was asked for.
    static_cast<IMessage*>(obj)->release();
    ASSERT_EQ(host->createInstance(listId, listId, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<IAttributeList*>(obj)->release();
    // The pointer starts non-null to show that a refused request clears it. A message cannot be
    // asked for as an attribute list.
    obj = host;
    EXPECT_EQ(host->createInstance(messageId, listId, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);

    ASSERT_EQ(host->queryInterface(IHostApplication::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IHostApplication*>(host));
    // The successful query added a reference for the caller, so two releases follow.
    EXPECT_EQ(host->getRefCount(), 2u);
    host->release();
    host->release();
}

} // namespace
