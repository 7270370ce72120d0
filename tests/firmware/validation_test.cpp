// One validation pass (read-back bytes against the written image) and the
// history that judges repeated passes.
#include "firmware_test_support.h"

#include "image/dfu_buffer_reader_p.h"
#include "image/dfu_buffer_writer_p.h"
#include "image/dfu_validation_history_p.h"

#include <gtest/gtest.h>

namespace {

using JOX::DFUBufferReader;
using JOX::DFUBufferWriter;
using JOX::DFUValidationHistory;

constexpr std::uint32_t imageSize = 4096;
constexpr std::uint32_t pageSize = 256;
constexpr std::uint32_t loadedFirst = 0x100;
constexpr std::uint32_t loadedLast = 0xEFF;

/// A written image with data in [0x100, 0xEFF] and a reader holding exactly
/// what the unit would hold after programming it.
class Validation : public ::testing::Test {
protected:
    // Writer and reader get the same bytes, so a test breaks only what it changes. The reader's
    // cells outside the loaded range are not set here; the tests rely on them reading as 0xFF.
    void SetUp() override
    {
        ASSERT_TRUE(written.init(imageSize, pageSize));
        const auto bytes = vexo::test::patternBytes(loadedLast - loadedFirst + 1, 9);
        for (std::uint32_t i = 0; i < bytes.size(); ++i) {
            ASSERT_TRUE(written.putByte(bytes[i], 0, loadedFirst + i));
        }
        // Gives one loaded cell the erased value 0xFF. This must come before the copy below, or
        // the reader could keep a pattern byte there that disagrees with the image.
        written.setCell(0x300, 0xFF);
        for (std::uint32_t i = loadedFirst; i <= loadedLast; ++i)
            reader.setByte(i, static_cast<std::uint8_t>(written.cell(i)));
    }

    // Derives a wrong byte from the written one, so it differs whatever the pattern holds. The
    // cast wraps at 256: 0xFF with delta 1 gives 0x00. A delta of 0 would give the right value
    // back.
    std::uint8_t wrongValue(std::uint32_t index, std::uint8_t delta = 1) const
    {
        return static_cast<std::uint8_t>(written.cell(index) + delta);
    }

    vexo::test::FirmwareLog log;
    DFUBufferWriter written;
    DFUBufferReader reader{imageSize, pageSize};
    // Carries over from one compare() to the next within a test; googletest builds a new fixture,
    // and so a new history, for each test.
    DFUValidationHistory history;
};

TEST_F(Validation, MatchingPassSucceedsAndCountsThePass)
{
    EXPECT_EQ(reader.compare(written, history), 0);
    EXPECT_EQ(history.currentIteration(), 1u);
    EXPECT_TRUE(history.iterations().empty());
    EXPECT_TRUE(log.contains("Success"));
}

TEST_F(Validation, FirstPassCountsWrongBytes)
{
    reader.setByte(0x200, wrongValue(0x200));
    // The result is -2 minus the number of wrong bytes, so one gives -3. That keeps -1 and -2 free
    // for the conditional outcomes of later passes.
    EXPECT_EQ(reader.compare(written, history), -3);
    EXPECT_EQ(history.getIteration(0), (DFUValidationHistory::Pass{{0x200, wrongValue(0x200)}}));
    EXPECT_TRUE(log.contains("VALIDATION ERROR: BYTE: 512 / Page: 2 / FULL SIZE: 4096"));
    EXPECT_TRUE(log.contains("TO WRITE: " + std::to_string(written.cell(0x200)) +
                             " vs  RECEIVED:" + std::to_string(wrongValue(0x200))));
}

TEST_F(Validation, SameWrongValueInTwoPassesFails)
{
    reader.setByte(0x200, wrongValue(0x200));
    reader.setByte(0x210, wrongValue(0x210));
    ASSERT_EQ(reader.compare(written, history), -4);
    // The second pass meets 0x200 with the value that the first one recorded, so it returns -2 in
    // place of a count.
    EXPECT_EQ(reader.compare(written, history), -2);
    // The scan stops at the repeated byte: the later one is not recorded.
    EXPECT_EQ(history.getIteration(1).size(), 1u);
    const long previous = log.lineOf("Previous iteration of VALIDATION reported at least 1 same byte");
    const long stop = log.lineOf("CONDITIONAL VALIDATION FAILED - at least 1 BYTE was read twice");
    const long failed = log.lineOf("VALIDATION failed based on conditional data");
    ASSERT_GE(previous, 0);
    EXPECT_LT(previous, stop);
    EXPECT_LT(stop, failed);
}

struct LaterPassCase {
    const char* name;
    friend void PrintTo(const LaterPassCase& c, std::ostream* out) { *out << c.name; }
    std::uint32_t firstIndex;
    std::uint8_t firstDelta;
    std::uint32_t secondIndex;
    std::uint8_t secondDelta;
};

class ValidationLaterPass : public Validation, public ::testing::WithParamInterface<LaterPassCase> {};

TEST_P(ValidationLaterPass, DifferentWrongBytesAreAcceptedOnConditions)
{
    const LaterPassCase& c = GetParam();
    reader.setByte(c.firstIndex, wrongValue(c.firstIndex, c.firstDelta));
    ASSERT_EQ(reader.compare(written, history), -3);
    // The first byte is put right again before the second pass. In the OtherByte case 0x400 would
    // otherwise repeat its wrong value and turn the result into -2.
    reader.setByte(c.firstIndex, static_cast<std::uint8_t>(written.cell(c.firstIndex)));
    reader.setByte(c.secondIndex, wrongValue(c.secondIndex, c.secondDelta));
    EXPECT_EQ(reader.compare(written, history), -1);
    EXPECT_TRUE(log.contains("Conditional validation accepted."));
}

INSTANTIATE_TEST_SUITE_P(Passes, ValidationLaterPass,
                         ::testing::Values(LaterPassCase{"SameByteOtherValue", 0x400, 1, 0x400, 2},
                                           LaterPassCase{"OtherByte", 0x400, 1, 0x401, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Validation, LoadedFfReadingFfIsCorrect)
{
    reader.setByte(0x300, 0xFF);
    EXPECT_EQ(reader.compare(written, history), 0);
}

// Bytes outside the loaded cells that are not erased mean the unit does not
// hold what was written: the pass fails, even when it would otherwise be
// conditionally accepted.
TEST_F(Validation, StrayBytesOutsideTheImageFail)
{
    reader.setByte(0x10, 0x00);
    EXPECT_EQ(reader.compare(written, history), -3);
    EXPECT_TRUE(log.contains("Sanity check - WRONG VALUE - REGION is not 0xFF: 16"));

    // The stray byte at 0x10 is still there, so two wrong bytes give -4; the new error at 0x500
    // alone would be accepted with -1. The stray also repeats its value from the first pass, yet
    // that does not lead to -2.
    reader.setByte(0x500, wrongValue(0x500));
    EXPECT_EQ(reader.compare(written, history), -4);
    EXPECT_FALSE(log.contains("Conditional validation accepted."));
}

TEST_F(Validation, SanityMessagesAreBounded)
{
    for (std::uint32_t i = 0; i < 150; ++i)
        reader.setByte(0xF00 + i, 0x00);
    // Counting goes on after the messages stop: 150 stray bytes give -152, while the log gets 99
    // single messages and one closing entry.
    EXPECT_EQ(reader.compare(written, history), -152);
    EXPECT_EQ(log.count("Sanity check - WRONG VALUE - REGION is not 0xFF"), 99u);
    EXPECT_EQ(log.count("WRONG PROGRAM REGION last log entry"), 1u);
    EXPECT_TRUE(log.contains("0 INVALID, 150 WRONG SECTORS."));
}

TEST_F(Validation, PageDumpsAreBounded)
{
    // Puts one wrong byte into each of seven pages, from 0x103 to 0x703. All seven are counted
    // (-9) and logged, but only five pages are dumped.
    for (std::uint32_t page = 1; page <= 7; ++page)
        reader.setByte(page * pageSize + 3, wrongValue(page * pageSize + 3));
    EXPECT_EQ(reader.compare(written, history), -9);
    EXPECT_EQ(log.count("VALIDATION ERROR: BYTE: "), 7u);
    EXPECT_EQ(log.count("TO WRITE: "), 7u);
    EXPECT_EQ(log.count("PAGE: "), 5u);
}

TEST_F(Validation, ComparesOnlyTheAllowedRegion)
{
    // Both bad bytes lie outside 0x200 to 0x2FF: 0x100 is a loaded cell, 0x000 an unwritten one.
    // The limit therefore holds for the byte comparison and the stray check alike.
    written.allowedFirst = 0x200;
    written.allowedLast = 0x2FF;
    reader.setByte(0x100, wrongValue(0x100));
    reader.setByte(0x000, 0x00);
    EXPECT_EQ(reader.compare(written, history), 0);
}

TEST_F(Validation, RefusesReaderSmallerThanImage)
{
    DFUBufferReader small(imageSize / 2, pageSize);
    EXPECT_EQ(small.compare(written, history), DFUBufferReader::CompareSizeMismatch);
}

TEST(ValidationHistory, ReportsPassesInOrder)
{
    vexo::test::FirmwareLog log;
    DFUValidationHistory history;
    EXPECT_TRUE(history.getIteration(0).empty());
    // A second report for the same index within a pass replaces the first, so only 0x13 (19)
    // remains and 0x12 no longer counts as reported.
    history.report(7, 0x12);
    history.report(7, 0x13);
    history.nextIteration();
    history.report(3, 0xFF);
    EXPECT_EQ(history.getIteration(0), (DFUValidationHistory::Pass{{7, 0x13}}));
    EXPECT_TRUE(history.reportedBefore(1, 3, 0xFF));
    EXPECT_FALSE(history.reportedBefore(0, 7, 0x12));
    history.logHistory();
    EXPECT_TRUE(log.contains("Following data were reported to history - marked as not valid."));
    EXPECT_LT(log.lineOf("ITERATION: 0, ID: 7, VALUE: 19"), log.lineOf("ITERATION: 1, ID: 3, VALUE: 255"));
    history.reset();
    EXPECT_EQ(history.currentIteration(), 0u);
    EXPECT_TRUE(history.iterations().empty());
}

} // namespace
