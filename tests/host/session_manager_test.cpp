// Session files: the bytes on file, round trips, damaged files and failed
// saves.
#include <host/session_manager.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

using JOX::PluginStream;
using JOX::SessionElement;
using JOX::SessionManager;
using vexo::test::readTextFile;

using Bytes = std::string;

// Shifting puts the low byte first whatever the byte order of the machine, so the expected files
// do not depend on it. For example 65530 in four bytes becomes FA FF 00 00.
void le(Bytes& out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A session header as the file holds it.
Bytes header(std::uint32_t version, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
             std::uint32_t selected, std::array<std::uint8_t, 4> switches)
{
    // The version takes bytes 0 to 3, the geometry 4 to 19, the selected id 20 to 23 and the
    // switches 24 to 27. Zeros fill the rest up to 200.
    Bytes out;
    le(out, version, 4);
    // Going through the unsigned type of the same width turns -1 into four FF bytes.
    for (const std::int32_t v : {x, y, w, h})
        le(out, static_cast<std::uint32_t>(v), 4);
    le(out, selected, 4);
    for (const std::uint8_t s : switches)
        out.push_back(static_cast<char>(s));
    out.resize(200, '\0');
    return out;
}

/// A chunk header and its state, every field spelled out.
Bytes chunk(std::uint32_t stateSize, std::uint32_t id, std::uint8_t channel, std::uint16_t vendor, std::uint8_t slot,
            const Bytes& state)
{
    // The fields are packed without alignment gaps: the state size sits at 2, the id at 6, the
    // channel at 10, the vendor at 12, the slot at 14, the mode at 18, the hardware type at 22,
    // the pair at 26, the detached flag at 34 and the geometry at 38. Zeros fill the header up to
    // 200, and the state follows directly.
    Bytes out;
    le(out, 2, 2);
    le(out, stateSize, 4);
    le(out, id, 4);
    out.push_back(static_cast<char>(channel));
    out.push_back('\0');
    le(out, vendor, 2);
    out.push_back(static_cast<char>(slot));
    out.append(3, '\0');
    le(out, 255, 4);      // plug-in mode
    le(out, 24, 2);       // hardware type
    le(out, 1, 2);        // hardware version
    // A chunk without a partner holds 65530 in both places, the same value partnerOf() answers for
    // it.
    le(out, 65530, 4);    // pair
    le(out, 65530, 4);
    le(out, 0, 4);        // detached
    for (int i = 0; i < 4; ++i)
        le(out, 0xFFFFFFFF, 4);
    out.resize(200, '\0');
    // The size field comes from its own argument and not from the length of the state, which lets
    // the damaged-file cases claim more bytes than they carry.
    return out + state;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a test loads it. An earlier file of that name is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

Bytes streamBytes(PluginStream* stream)
{
    // The size is the written length only once something has been written. For an untouched stream
    // it is the whole buffer.
    Steinberg::int32 size = 0;
    const char* data = stream->getData(&size);
    return Bytes(data, static_cast<std::size_t>(size));
}

// This helper must return void, because ASSERT leaves with a plain return. That return ends only
// the helper, so the calling test runs on after a failure here.
void putState(SessionManager& session, std::uint32_t id, const Bytes& state, std::uint8_t slot = 3)
{
    // Channel 249, vendor 1, hardware type 24 and version 1 are the values chunk() is given or
    // writes itself, so a saved file can be compared with its output byte for byte.
    PluginStream* stream =
        session.getChunkStream(static_cast<std::int32_t>(id), 249, 1, slot, 24, 1, nullptr, nullptr, nullptr, true);
    ASSERT_NE(stream, nullptr);
    // write() wants a pointer to non-const data, hence the copy of the caller's bytes.
    Bytes copy = state;
    ASSERT_EQ(stream->write(copy.data(), static_cast<Steinberg::int32>(copy.size()), nullptr), Steinberg::kResultOk);
}

class SessionFiles : public testing::Test {
protected:
    // The name is appended without a separator, so folder.path() has to end in one.
    std::string path(const char* name) const { return folder.path() + name; }
    // The test framework builds a new fixture for each test, so each test gets its own folder
    // object and can use the same file names again.
    vexo::test::TempFolder folder;
};

TEST_F(SessionFiles, ANewSessionIsTheHeaderAloneWithTheCallersSwitches)
{
    SessionManager session;
    session.autoAdd = 0;
    session.autoConnect = 1;
    session.downloadMode = 0;
    session.autoShow = 1;
    // The geometry is set before the session is created and must not survive that: the file below
    // holds -1 in all four places and 65530 as the selected id. The switches set above do survive.
    session.setHeaderGeometry(1, 2, 3, 4, 5);
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    EXPECT_EQ(readTextFile(path("a.joxp")), header(2, -1, -1, -1, -1, 65530, {0, 1, 0, 1}));
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint32_t selected = 0;
    // The call answers false because the header has no geometry, yet it still fills in the
    // selected id.
    EXPECT_FALSE(session.getHeaderGeometry(&x, &y, &w, &h, &selected));
    EXPECT_EQ(selected, 65530u);
    EXPECT_TRUE(session.isOpen());
}

TEST_F(SessionFiles, ASavedDeviceIsItsChunkHeaderAndItsStateBytes)
{
    SessionManager session;
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    // None of the five bytes is zero, so the literal converts to a string of its full length.
    putState(session, 1234, "\x01\x02\x03\x04\x05");
    ASSERT_TRUE(session.saveSession());
    EXPECT_EQ(readTextFile(path("a.joxp")),
              header(2, -1, -1, -1, -1, 65530, {1, 1, 1, 1}) + chunk(5, 1234, 249, 1, 3, "\x01\x02\x03\x04\x05"));
}

TEST_F(SessionFiles, WrittenAndReadAgainEverythingComesBack)
{
    SessionManager session;
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    // The lengths cover a short state, one of 3000 bytes that has to outgrow the stream's first
    // 2048, and one of 2047 that just fits without growth.
    const std::vector<std::pair<std::uint32_t, Bytes>> states{
        {1001, "abc"}, {1002, Bytes(3000, 'z')}, {1003, Bytes(2047, '\x7f')}};
    for (const auto& [id, state] : states)
        putState(session, id, state);
    ASSERT_TRUE(session.setPluginMode(1002, 249, 1, 1));
    // Only the chunk of 1002 is told about the pair. The partner lookups at the end depend on 1003
    // not holding it.
    ASSERT_TRUE(session.setStereoPair(1002, 249, 1, 1002, 1003));
    ASSERT_TRUE(session.setChunkGeometry(1001, 249, 1, 10, 20, 300, 400));
    session.setHeaderGeometry(5, 6, 700, 800, 1002);
    session.downloadMode = 0;
    ASSERT_TRUE(session.saveSession());
    // This is a copy of the records as saved, kept to compare with those of the second manager.
    const auto written = session.elements();

    // A second manager starts empty, so whatever it returns must have come from the file.
    SessionManager reread;
    ASSERT_TRUE(reread.loadSession(path("a.joxp")));
    EXPECT_EQ(reread.elements(), written);
    for (const auto& [id, state] : states) {
        PluginStream* stream = reread.getChunkStream(static_cast<std::int32_t>(id), 249, 1, 3, 24, 1, nullptr,
                                                     nullptr, nullptr, false);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(streamBytes(stream), state) << id << ": exact length and bytes";
    }
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint32_t selected = 0;
    EXPECT_TRUE(reread.getHeaderGeometry(&x, &y, &w, &h, &selected));
    EXPECT_EQ(std::vector<std::int32_t>({x, y, w, h}), std::vector<std::int32_t>({5, 6, 700, 800}));
    EXPECT_EQ(selected, 1002u);
    EXPECT_EQ(reread.downloadMode, 0);
    EXPECT_EQ(reread.partnerOf(1002), 1003u);
    EXPECT_EQ(reread.partnerOf(1003), 65530u) << "only a chunk that holds the pair names it";
    bool complete = false;
    EXPECT_TRUE(reread.getChunkGeometry(1001, 249, 1, &x, &y, &w, &h, &complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(readTextFile(path("a.joxp")), reread.encode()) << "saved again it is the same file";
}

TEST_F(SessionFiles, FilesBeforeVersionTwoReadWithEverySwitchOn)
{
    struct Case {
        std::uint32_t version;
        std::array<std::uint8_t, 4> onFile;
        std::array<std::uint8_t, 4> read;
    };
    // The switch bytes count only from version 2 on. For versions 0 and 1 they are ignored and all
    // four read as 1, even where the file holds 0. Version 3 is accepted and read like version 2.
    const Case cases[] = {
        {0, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {1, {0, 1, 0, 0}, {1, 1, 1, 1}},
        {2, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {3, {1, 0, 1, 0}, {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        writeFile(path("v.joxp"), header(c.version, 1, 2, 3, 4, 77, c.onFile));
        SessionManager session;
        ASSERT_TRUE(session.loadSession(path("v.joxp"))) << c.version;
        EXPECT_EQ((std::array<std::uint8_t, 4>{session.autoAdd, session.autoConnect, session.downloadMode,
                                               session.autoShow}),
                  c.read)
            << "version " << c.version;
        // The version stays as the file had it and is not raised to 2 by loading.
        EXPECT_EQ(session.ifVer, c.version);
    }
}

TEST_F(SessionFiles, OfTwoChunksOfOneDeviceTheLaterWins)
{
    // When the second chunk of device 7 is read, the first one gives way and the new one goes to
    // the end. The order therefore changes from 7, 8 to 8, 7.
    writeFile(path("d.joxp"), header(2, -1, -1, -1, -1, 65530, {1, 1, 1, 1}) + chunk(3, 7, 249, 1, 0, "old") +
                                  chunk(2, 8, 249, 1, 0, "xy") + chunk(3, 7, 249, 1, 0, "new"));
    SessionManager session;
    ASSERT_TRUE(session.loadSession(path("d.joxp")));
    ASSERT_EQ(session.elements().size(), 2u);
    EXPECT_EQ(session.elements()[0].elementId, 8u);
    EXPECT_EQ(session.elements()[1].elementId, 7u);
    EXPECT_EQ(streamBytes(session.getChunkStream(7, 249, 1, 0, 24, 1, nullptr, nullptr, nullptr, false)), "new");
}

TEST_F(SessionFiles, DamagedFilesLoadWhatIsWholeAndNothingElse)
{
    const Bytes head = header(2, -1, -1, -1, -1, 65530, {1, 1, 1, 1});
    const Bytes good = chunk(2, 5, 249, 1, 0, "ok");
    // The result and the ids are checked separately, because a load can fail and still keep the
    // chunks read before the damage.
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
        std::vector<std::uint32_t> ids;
    };
    // A chunk header cut to 150 of its 200 bytes makes the load fail, but device 5 before it
    // stays. A state that is too short only drops its own chunk: a claim of 10 bytes with the five
    // of "short" behind it loses device 6, and the load still succeeds. A claim of 5 with the five
    // of "exact" fits to the last byte and is kept.
    const Case cases[] = {
        {"shorter than a header", head.substr(0, 199), false, {}},
        {"a header alone", head, true, {}},
        {"a chunk header cut short", head + good + chunk(0, 6, 249, 1, 0, "").substr(0, 150), false, {5}},
        {"a state running past the end is dropped", head + good + chunk(10, 6, 249, 1, 0, "short"), true, {5}},
        {"a size of 4 GiB is not allocated", head + good + chunk(0xFFFFFFFF, 6, 249, 1, 0, "x"), true, {5}},
        {"a state ending exactly at the end is kept", head + good + chunk(5, 6, 249, 1, 0, "exact"), true, {5, 6}},
    };
    for (const Case& c : cases) {
        writeFile(path("bad.joxp"), c.file);
        // Each case gets a new manager, so ids of an earlier case cannot show up in this one.
        SessionManager session;
        EXPECT_EQ(session.loadSession(path("bad.joxp")), c.loads) << c.name;
        std::vector<std::uint32_t> ids;
        for (const SessionElement& e : session.elements())
            ids.push_back(e.elementId);
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    SessionManager session;
    EXPECT_FALSE(session.loadSession(path("missing.joxp")));
}

TEST_F(SessionFiles, ChunkLookupsByIdentity)
{
    SessionManager session;
    EXPECT_EQ(session.getChunkStream(1, 249, 1, 0, 24, 1, nullptr, nullptr, nullptr, false), nullptr)
        << "no session open";
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    std::int32_t found = -1;
    SessionElement record;
    // Asking for an unknown device adds a chunk for it, and found becomes 0. The record shows the
    // defaults, such as mode 255, and the slot that was asked for.
    ASSERT_NE(session.getChunkStream(9, 249, 1, 4, 24, 1, &found, nullptr, &record, false), nullptr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(record.pluginMode, 255u);
    EXPECT_EQ(record.slot, 4);
    std::string message;
    // The slot is not part of the identity. Asking with 5 for the chunk stored with 4 still finds
    // it, sets found to 1 and reports the difference only through the message.
    ASSERT_NE(session.getChunkStream(9, 249, 1, 5, 24, 1, &found, &message, &record, false), nullptr);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(message, "Slot value loaded from session is different");
    EXPECT_FALSE(session.hasChunk(9, 249, 2)) << "another vendor is another device";
    EXPECT_FALSE(session.setPluginMode(10, 249, 1, 0));
    // The ones are there to be overwritten: an unknown device must give four zeros, not leave the
    // values alone.
    std::int32_t x = 1, y = 1, w = 1, h = 1;
    bool complete = true;
    EXPECT_FALSE(session.getChunkGeometry(10, 249, 1, &x, &y, &w, &h, &complete));
    EXPECT_EQ(std::vector<std::int32_t>({x, y, w, h}), std::vector<std::int32_t>(4, 0));
    // With a width of -1 the chunk still has a geometry, so the getter answers true, but it
    // reports the geometry as incomplete.
    ASSERT_TRUE(session.setChunkGeometry(9, 249, 1, 1, 2, -1, 4));
    EXPECT_TRUE(session.getChunkGeometry(9, 249, 1, &x, &y, &w, &h, &complete));
    EXPECT_FALSE(complete);
    session.clearChunkGeometry(9, 249, 1);
    EXPECT_EQ(session.elements()[0].detached, 0u);
}

TEST_F(SessionFiles, StreamsCompareByLengthAndBytes)
{
    SessionManager session;
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    putState(session, 3, "abc");
    // The lambda writes the bytes to a stream of its own, compares it with the stored "abc" and
    // then gives its reference back. The sign tells how the given stream sorts against the stored
    // one: "abd" is greater and gives 1, "abb" is smaller and gives -1. A different length gives
    // -1 even when the given stream is the longer one.
    auto compareWith = [&](const Bytes& bytes) {
        auto* current = new PluginStream;
        Bytes copy = bytes;
        current->write(copy.data(), static_cast<Steinberg::int32>(copy.size()), nullptr);
        const std::int32_t result = session.compareChunkState(3, 249, 1, 3, current);
        current->release();
        return result;
    };
    EXPECT_EQ(compareWith("abc"), 0);
    EXPECT_EQ(compareWith("abd"), 1);
    EXPECT_EQ(compareWith("abb"), -1);
    EXPECT_EQ(compareWith("abcd"), -1) << "another length";
    auto* current = new PluginStream;
    EXPECT_EQ(session.compareChunkState(4, 249, 1, 3, current), -1) << "unknown device";
    current->release();
}

TEST_F(SessionFiles, CreateRefusesAnExistingFileUnlessToldToOverwrite)
{
    // The content is no session at all, so finding it unchanged shows that the refused call did
    // not write.
    writeFile(path("a.joxp"), "keep");
    SessionManager session;
    EXPECT_FALSE(session.createSession(path("a.joxp"), false));
    EXPECT_EQ(readTextFile(path("a.joxp")), "keep");
    EXPECT_TRUE(session.createSession(path("a.joxp"), true));
    EXPECT_EQ(readTextFile(path("a.joxp")).size(), 200u);
}

TEST_F(SessionFiles, SaveAsReplacesTheTargetAndKeepsItOpen)
{
    SessionManager session;
    EXPECT_TRUE(session.saveSession()) << "nothing open: nothing to write";
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    // This state is never saved to a.joxp, which stays a bare header of 200 bytes. Only b.joxp
    // receives the chunk.
    putState(session, 3, "abc");
    // The target exists already, and saving under its name replaces it without a flag like the one
    // createSession() takes.
    writeFile(path("b.joxp"), "other");
    ASSERT_TRUE(session.saveSessionAs(path("b.joxp")));
    EXPECT_EQ(session.getSessionPath(), path("b.joxp"));
    EXPECT_EQ(readTextFile(path("b.joxp")), session.encode());
    EXPECT_EQ(readTextFile(path("a.joxp")).size(), 200u) << "the first file is left as it was saved";
}

TEST_F(SessionFiles, AFailedSaveReportsItAndKeepsThePreviousFile)
{
    SessionManager session;
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    const Bytes before = readTextFile(path("a.joxp"));
    // With 200 bytes of session header and 200 of chunk header the file would need 5400 bytes,
    // well past the limit set below.
    putState(session, 3, Bytes(5000, 's'));
    // Writes beyond 1 KiB fail (also for root): the save cannot finish.
    std::signal(SIGXFSZ, SIG_IGN);
    // By default the signal for passing the size limit ends the process. With it ignored, the
    // write returns an error instead, which is what the save has to notice.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Both results are only stored here and judged after the limit is restored. A check that left
    // the test in between would keep the small limit for everything that runs later in this
    // process.
    const bool saved = session.saveSession();
    const bool savedAs = session.saveSessionAs(path("b.joxp"));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_FALSE(saved);
    // The old bytes must be intact, so a save may not cut the existing file before the new content
    // is complete.
    EXPECT_EQ(readTextFile(path("a.joxp")), before);
    EXPECT_FALSE(savedAs);
    EXPECT_FALSE(std::filesystem::exists(path("b.joxp")));
    EXPECT_EQ(session.getSessionPath(), path("a.joxp")) << "the session stays where it was";
    EXPECT_TRUE(session.saveSession()) << "with room again it saves";
}

TEST_F(SessionFiles, DevicesListOneMemberOfEachPair)
{
    SessionManager session;
    ASSERT_TRUE(session.createSession(path("a.joxp"), true));
    for (const std::uint32_t id : {1u, 2u, 3u})
        putState(session, id, "s");
    // Here both members hold the pair, unlike in the round-trip test. The list for pairs must
    // still name one of them, so device 2 is left out behind device 1, while 3 has no partner and
    // stays.
    ASSERT_TRUE(session.setStereoPair(1, 249, 1, 1, 2));
    ASSERT_TRUE(session.setStereoPair(2, 249, 1, 1, 2));
    std::vector<std::int32_t> all;
    for (const auto& [id, name] : session.getDevices(false))
        all.push_back(id);
    std::vector<std::int32_t> paired;
    for (const auto& [id, name] : session.getDevices(true))
        paired.push_back(id);
    EXPECT_EQ(all, std::vector<std::int32_t>({1, 2, 3}));
    EXPECT_EQ(paired, std::vector<std::int32_t>({1, 3}));
}

} // namespace
