// The network minor upgrade against a simulated unit in this process: the
// chunks and frames the unit receives, the image it ends with, the
// validation passes judged from scripted read-back answers, the retries and
// the refusals.
#include "firmware_test_support.h"
#include "sim_unit_link.h"

#include "agents/jox_minor_upgrade_p.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::sim::MinorReadFault;
using Kind = JOX::sim::MinorReadFault::Kind;

// Some expected monitor texts below spell this number out as 4321, so both must change together.
constexpr std::uint32_t unitId = 4321;

// The environment base supplies the clock, folder, monitor and log. These last for a whole test,
// while `link` can be replaced for each case of a table.
class MinorUpgrade : public ::testing::Test, public vexo::test::UpgradeEnvironment {
protected:
    JOX::UpgradeTimings timings() const
    {
        // Only the clock is replaced, by the one of the test environment; the other timings keep
        // their defaults.
        JOX::UpgradeTimings t;
        t.clock = clock;
        return t;
    }

    /// An Intel HEX file of `bytes` placed at `address`.
    std::string writeImage(const Bytes& bytes, std::uint32_t address = 0,
                           const std::string& name = "_jorrel_fpga_v1-2-3.mcs")
    {
        const std::string path = folder.path() + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed to an upgrade.
        std::ofstream(path) << vexo::test::makeHex(bytes, address);
        return path;
    }

    bool run(const std::string& path, bool validate)
    {
        // The upgrade takes whatever `link` points to at this moment, so a test must install its
        // own link, faults and refusals before calling run().
        JOX::JOXMinorUpgrade minor(link.get(), timings());
        return minor.upgrade(path, 1, unitId, false, validate);
    }

    /// The result code of every validation pass, from the monitor's texts.
    std::vector<int> codes() const
    {
        // Codes are gathered in the order of the monitor's calls, which is the order of the
        // passes. Code 1 and code 4 have texts of their own; the others are read from the single
        // digit that follows `codeText`. Other texts are skipped. Calls from earlier runs count
        // too unless the monitor is cleared in between.
        std::vector<int> found;
        const std::string codeText = "log(Validation for ID: " + std::to_string(unitId) + " - Return code: ";
        for (const std::string& call : monitor.calls()) {
            if (call == "log(Validation successful for ID: " + std::to_string(unitId) + ")")
                found.push_back(1);
            else if (call.rfind(codeText, 0) == 0)
                found.push_back(call[codeText.size()] - '0');
            else if (call == "log(Conditional validation didn't properly finished - it should be retried.)")
                found.push_back(4);
        }
        return found;
    }

    /// Data lengths of the data messages, read sizes of the read requests.
    std::vector<std::uint16_t> dataLengths() const
    {
        // Init and data messages share type 52 and marker 0x32, so word 0 at byte 15 tells them
        // apart: 0 for data, 2 for init. The data length sits at byte 29, after 13 header bytes, 2
        // markers, 3 words and 4 fixed words.
        std::vector<std::uint16_t> lengths;
        for (const auto& frame : link->framesOf(52, 0x32))
            if (frame[15] == 0) // word 0 of a data message
                lengths.push_back(static_cast<std::uint16_t>(frame[29] | frame[30] << 8));
        return lengths;
    }
    std::vector<std::uint16_t> readSizes() const
    {
        // Read requests carry marker 0x35 and have the size as their third word: 13 + 2 + 2 * 2 =
        // 19.
        std::vector<std::uint16_t> sizes;
        for (const auto& frame : link->framesOf(52, 0x35))
            sizes.push_back(static_cast<std::uint16_t>(frame[19] | frame[20] << 8));
        return sizes;
    }
    std::vector<Bytes> initFrames() const
    {
        // An upgrade attempt begins with an init message, so the number of these frames also
        // serves the tests as a count of attempts, as long as the unit answers the first send.
        std::vector<Bytes> frames;
        for (auto& frame : link->framesOf(52, 0x32))
            if (frame[15] == 2)
                frames.push_back(std::move(frame));
        return frames;
    }

    std::shared_ptr<vexo::test::SimUnitLink> link =
        std::make_shared<vexo::test::SimUnitLink>(JOX::sim::SimUnitDescription::forModel(8, unitId));
};

TEST_F(MinorUpgrade, ChunksAndFramesFollowTheImageLength)
{
    struct Case {
        std::uint32_t length;
        std::uint16_t pages;
        std::vector<std::uint16_t> data;
        std::vector<std::uint16_t> reads;
    };
    // The lengths sit on the edges of the three units: data chunks of 66, read chunks of 132 and
    // pages of 264. At 265 bytes all three spill over by one byte: 4 * 66 + 1, 2 * 132 + 1 and 264
    // + 1, which gives 5 data messages, 3 reads and 2 pages.
    const Case cases[] = {
        {1, 1, {1}, {1}},
        {66, 1, {66}, {66}},
        {67, 1, {66, 1}, {67}},
        {265, 2, {66, 66, 66, 66, 1}, {132, 132, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // A fresh unit per case, because the frames and the activation count are expected to come
        // from one run.
        link = std::make_shared<vexo::test::SimUnitLink>(JOX::sim::SimUnitDescription::forModel(8, unitId));
        const Bytes image = vexo::test::patternBytes(c.length, c.length);
        ASSERT_TRUE(run(writeImage(image), true));
        EXPECT_EQ(dataLengths(), c.data);
        EXPECT_EQ(readSizes(), c.reads);
        // Asserted before element 0 is taken. Exactly one init message also shows that the first
        // attempt went through.
        ASSERT_EQ(initFrames().size(), 1u);
        const Bytes init = initFrames()[0];
        // 31 bytes precede the data, which holds four words: the page count at byte 31 and the
        // version from byte 33.
        ASSERT_EQ(init.size(), 39u);
        EXPECT_EQ(init[31] | init[32] << 8, c.pages);
        EXPECT_EQ(Bytes(init.begin() + 33, init.end()), (Bytes{1, 0, 2, 0, 3, 0})) << "version from the file name";
        EXPECT_EQ(link->unit().minorUpgradeImage(), image);
        EXPECT_EQ(link->unit().minorUpgradeActivations(), 1u);
    }
}

TEST_F(MinorUpgrade, TheImageRunsFromCellZeroToTheHighestLoadedCell)
{
    // Bytes loaded at 10 to 109: the image is cells 0 to 109, the last one
    // included, and the cells the file did not load are 0xFF.
    const Bytes loaded = vexo::test::patternBytes(100, 3);
    ASSERT_TRUE(run(writeImage(loaded, 10), true));
    Bytes expected(10, 0xFF);
    for (const std::uint8_t byte : loaded)
        expected.push_back(byte);
    EXPECT_EQ(link->unit().minorUpgradeImage(), expected);
    // 110 cells are sent as 66 + 44, so the ten filler cells in front travel with the loaded ones.
    EXPECT_EQ(dataLengths(), (std::vector<std::uint16_t>{66, 44}));
}

TEST_F(MinorUpgrade, ValidationPassesJudgeTheScriptedReadBacks)
{
    struct Case {
        const char* name;
        std::vector<MinorReadFault> faults;
        std::vector<int> codes;
        std::uint32_t attempts;
    };
    // The last number of a fault is how often it strikes, the one before it is 1 for faults meant
    // for the second pass. Code 0 is a first mismatch and asks for another pass. The same wrong
    // byte with the same value then gives 3 and costs the attempt; a different mismatch gives 2
    // and is accepted. Code 4 is an incomplete pass, which is repeated, and three of them use up
    // the attempt.
    const Case cases[] = {
        {"read back as written", {}, {1}, 1},
        {"byte 10 wrong once", {{Kind::WrongByte, 10, 0x12, 0, 1}}, {0, 1}, 1},
        {"byte 10 wrong twice alike: corrupted, next attempt clean", {{Kind::WrongByte, 10, 0x12, 0, 2}}, {0, 3, 1}, 2},
        {"then byte 11 wrong", {{Kind::WrongByte, 10, 0x12, 0, 1}, {Kind::WrongByte, 11, 0x99, 1, 1}}, {0, 2}, 1},
        {"then byte 10 wrong otherwise", {{Kind::WrongByte, 10, 0x12, 0, 1}, {Kind::WrongByte, 10, 0x13, 1, 1}},
         {0, 2}, 1},
        {"answer not valid", {{Kind::NotValid, 140, 0, 0, 1}}, {4, 1}, 1},
        {"answer one byte short", {{Kind::Short, 140, 1, 0, 1}}, {4, 1}, 1},
        {"answer without block", {{Kind::NoBlock, 0, 0, 0, 1}}, {4, 1}, 1},
        {"no answer to five sends", {{Kind::NoReply, 0, 0, 0, 5}}, {4, 1}, 1},
        {"answer longer than asked", {{Kind::Long, 140, 7, 0, 1}}, {1}, 1},
        {"three incomplete passes: next attempt", {{Kind::NotValid, 0, 0, 0, 3}}, {4, 4, 4, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link = std::make_shared<vexo::test::SimUnitLink>(JOX::sim::SimUnitDescription::forModel(8, unitId));
        // The monitor outlives the cases, and codes() would otherwise include the passes of the
        // case before.
        monitor.clear();
        for (const MinorReadFault& fault : c.faults)
            link->unit().addMinorReadFault(fault);
        Bytes image = vexo::test::patternBytes(265, 7);
        // Byte 10 gets a known value that differs from the scripted 0x12 and 0x13, so those faults
        // are real mismatches whatever the pattern holds there.
        image[10] = 0x34;
        EXPECT_TRUE(run(writeImage(image), true));
        EXPECT_EQ(codes(), c.codes);
        EXPECT_EQ(initFrames().size(), c.attempts);
        EXPECT_EQ(link->unit().minorUpgradeImage(), image);
        // A rejected attempt must not activate its image: even the cases that need two attempts
        // end with a single activation.
        EXPECT_EQ(link->unit().minorUpgradeActivations(), 1u);
        EXPECT_EQ(monitor.count("log(Minor upgrade SUCCESSFUL)"), 1u);
    }
}

TEST_F(MinorUpgrade, WithoutValidationTheImageIsActivatedRightAfterItsLastChunk)
{
    ASSERT_TRUE(run(writeImage(vexo::test::patternBytes(200, 5)), false));
    EXPECT_TRUE(readSizes().empty());
    const auto journal = link->unit().journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back()[1], 55) << "the activation is the last frame";
    // 200 bytes leave 2 after three full chunks. Byte 29 is the low byte of the data length, so
    // the frame before the activation is identified by its size.
    EXPECT_EQ(journal[journal.size() - 2][29], 200 - 3 * 66) << "after the last data chunk";
    EXPECT_EQ(monitor.count("log(No validation required. Software will be activated.)"), 1u);
}

TEST_F(MinorUpgrade, AFileNameWithoutVersionAnnouncesVersionZero)
{
    ASSERT_TRUE(run(writeImage(Bytes(70, 1), 0, "conditional.mcs"), false));
    const std::vector<Bytes> inits = initFrames();
    ASSERT_EQ(inits.size(), 1u);
    // The three version words are still sent, as six zero bytes.
    EXPECT_EQ(Bytes(inits[0].begin() + 33, inits[0].end()), Bytes(6, 0));
}

TEST_F(MinorUpgrade, AnUnconfirmedInitMessageIsSentFiveTimesInEachOfFourAttempts)
{
    // The fault swallows messages of type 52 for the whole run. Five sends in each of four
    // attempts make 20 init messages, and since none is confirmed, no data chunk follows.
    JOX::sim::SimFault silent;
    silent.kind = JOX::sim::SimFault::Kind::NoReply;
    silent.messageType = 52;
    link->unit().addFault(silent);
    EXPECT_FALSE(run(writeImage(Bytes(70, 1)), true));
    EXPECT_EQ(initFrames().size(), 20u);
    EXPECT_TRUE(dataLengths().empty());
    EXPECT_EQ(log.count("Exception: There is no confirmation for upgrade msg - upgrade will be terminated! - all "
                        "re-tries FAILED."),
              4u);
    // The first attempt is not a re-try, so the fourth and last one is announced as number 3.
    EXPECT_EQ(monitor.count("log(Upgrade failed, starting re-try: 3)"), 1u);
    EXPECT_EQ(monitor.count("log(Maximum number of re-tries reached, this upgrade will terminate...)"), 1u);
    EXPECT_EQ(link->unit().minorUpgradeActivations(), 0u);
}

TEST_F(MinorUpgrade, AUnitThatRefusesTheChunksIsNotActivated)
{
    // A unit in its bootloader answers every minor-upgrade frame with a
    // refusal: an answer, but no confirmation.
    auto description = JOX::sim::SimUnitDescription::forModel(8, unitId);
    description.swStatus = 0;
    link = std::make_shared<vexo::test::SimUnitLink>(description);
    EXPECT_FALSE(run(writeImage(Bytes(70, 1)), false));
    // A refusal is an answer, so the message is not repeated within the attempt as it is after
    // silence: 4 init messages here against 20 for a silent unit.
    EXPECT_EQ(initFrames().size(), 4u) << "one refused init message per attempt";
    EXPECT_EQ(link->sendCalls(), 0u) << "never activated";
}

TEST_F(MinorUpgrade, TheActivationIsSentUpToFiveTimes)
{
    struct Case {
        int refused;
        bool result;
        std::uint32_t attempts;
        std::size_t allFailed;
    };
    // Five sends make up one attempt. After 4 refusals the fifth send gets through; after 5 the
    // first attempt is lost and a second one repeats the whole upgrade. With 1000 refusals all
    // four attempts fail, each reporting once that its tries are used up.
    const Case cases[] = {{0, true, 1, 0}, {4, true, 1, 0}, {5, true, 2, 1}, {1000, false, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        link = std::make_shared<vexo::test::SimUnitLink>(JOX::sim::SimUnitDescription::forModel(8, unitId));
        monitor.clear();
        link->refuseSends(c.refused);
        EXPECT_EQ(run(writeImage(Bytes(70, 1)), false), c.result);
        EXPECT_EQ(initFrames().size(), c.attempts);
        EXPECT_EQ(monitor.count("log(Can't send message to ID: 4321All tries failed - terminating.)"), c.allFailed);
        EXPECT_EQ(link->unit().minorUpgradeActivations(), c.result ? 1u : 0u);
    }
}

TEST_F(MinorUpgrade, ImagesTheMessagesCannotCarryAreRefusedBeforeSending)
{
    struct Case {
        const char* name;
        std::string path;
    };
    const std::string empty = folder.path() + "empty.mcs";
    // This is the end-of-file record of Intel HEX on its own, so the file is well formed but loads
    // no cell.
    std::ofstream(empty) << ":00000001FF\n";
    // One byte at 4,325,310: an image of 65,536 data chunks.
    const Case cases[] = {
        {"empty", empty},
        {"too many chunks", writeImage(Bytes{1}, 65535u * 66u, "large.mcs")},
        {"missing file", folder.path() + "missing.mcs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(run(c.path, true));
        EXPECT_TRUE(link->unit().journal().empty());
    }
    EXPECT_TRUE(log.contains("Exception: ERROR on conversion!"));
}

TEST_F(MinorUpgrade, TheGaugesFollowSendingAndReadingBack)
{
    ASSERT_TRUE(run(writeImage(vexo::test::patternBytes(265, 1)), true));
    std::vector<std::string> gauges;
    // Log and print texts are dropped, which leaves the gauge calls in their order.
    for (const std::string& call : monitor.calls())
        if (call.rfind("log(", 0) != 0 && call.rfind("print(", 0) != 0)
            gauges.push_back(call);
    std::vector<std::string> expected{"setMainText(UPGRADE ID: 4321)", "setPartialRange(5)", "setMainRange(2)",
                                      "setPartialText(Firmware upgrade)"};
    // 265 bytes are sent in 5 data chunks and read back in 3, one step for each chunk, matching
    // the partial ranges set before them.
    expected.insert(expected.end(), 5, "stepPartial()");
    for (const char* call : {"setPartialRange(3)", "setMainValue(1)", "setPartialText(Firmware validation)"})
        expected.push_back(call);
    expected.insert(expected.end(), 3, "stepPartial()");
    expected.push_back("setMainValue(2)");
    expected.push_back("setPartialText(Firmware activation)");
    EXPECT_EQ(gauges, expected);
}

} // namespace
