// Decoding unit frames received from a peer: incomplete, corrupt and
// concatenated input, and the payload views of the message kinds.
#include <unit/config_ext_set_request.h>
#include <unit/config_ext_view.h>
#include <unit/hw_config.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the frame into a vector, so the bytes outlive the message's own block; a null frame gives
// an empty vector.
Bytes serialize(JOX::IMessage& message)
{
    std::uint32_t size = 0;
    const JOX::FramePtr frame = message.serialize(size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    return frame ? Bytes(p, p + size) : Bytes{};
}

// Expected results for one input: `parse` accepts bytes after the first frame, as in a stream,
// while `exact` demands that the input ends with the frame.
struct StatusCase {
    const char* name;
    Bytes bytes;
    JOX::FrameStatus parse;
    JOX::FrameStatus exact;
};

// The header takes 13 bytes, with the payload length in bytes 2 and 3, low byte first.
// PayloadMissingOneByte declares 4, so it needs 17 bytes and has 16. HugeLengthFewBytes declares
// 65535 and has 2 payload bytes, which still counts as incomplete, not as corrupt. TrailingByte is
// the one case where the two statuses differ.
const StatusCase statusCases[] = {
    {"Nothing", {}, JOX::FrameStatus::NeedMoreData, JOX::FrameStatus::NeedMoreData},
    {"TwelveHeaderBytes", {1, 48, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, JOX::FrameStatus::NeedMoreData,
     JOX::FrameStatus::NeedMoreData},
    {"HeaderOnly", {1, 48, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9}, JOX::FrameStatus::Ok, JOX::FrameStatus::Ok},
    {"PayloadMissingOneByte", {1, 1, 4, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 7}, JOX::FrameStatus::NeedMoreData,
     JOX::FrameStatus::NeedMoreData},
    {"TrailingByte", {1, 48, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 0xEE}, JOX::FrameStatus::Ok,
     JOX::FrameStatus::BadLength},
    {"VersionTwo", {2, 48, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9}, JOX::FrameStatus::BadVersion,
     JOX::FrameStatus::BadVersion},
    {"WrapperWithoutInnerType", {1, 41, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 3}, JOX::FrameStatus::BadWrapper,
     JOX::FrameStatus::BadWrapper},
    {"HugeLengthFewBytes", {1, 49, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0}, JOX::FrameStatus::NeedMoreData,
     JOX::FrameStatus::NeedMoreData},
};

// Test names and failure output show the case name, not its bytes.
void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameStatusTable : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FrameStatusTable, ReportsTheStatus)
{
    const StatusCase& c = GetParam();
    JOX::UnitFrame frame;
    EXPECT_EQ(JOX::UnitFrameParser::parse(c.bytes, frame), c.parse);
    EXPECT_EQ(JOX::UnitFrameParser::parseExact(c.bytes, frame), c.exact);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Input, FrameStatusTable, ::testing::ValuesIn(statusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitFrameParser, SplitsAStreamOfFrames)
{
    const JOX::NarrowParam narrow[] = {{1, 2}, {3, 4}};
    // -300 does not fit in one byte, so a wide value that was cut short or lost its sign would
    // fail the last check.
    const JOX::WideParam wide[] = {{5, -300}};
    JOX::HWConfig first(0xFFFC, 10, 250, narrow, 2);
    JOX::HWConfig second(0xFFFC, 11, 6, wide, 1);
    Bytes stream = serialize(first);
    const Bytes more = serialize(second);
    stream.insert(stream.end(), more.begin(), more.end());

    std::span<const std::uint8_t> rest(stream);
    std::vector<JOX::UnitFrame> frames;
    JOX::UnitFrame frame;
    // The loop ends on the first status other than Ok. Once both frames are consumed the rest is
    // empty, which parses as NeedMoreData; the check for an empty rest then tells this end from a
    // stop at a bad frame.
    while (JOX::UnitFrameParser::parse(rest, frame) == JOX::FrameStatus::Ok) {
        frames.push_back(frame);
        // frameSize covers header and payload together, so the next parse starts exactly at the
        // following frame's first byte.
        rest = rest.subspan(frame.frameSize);
    }
    EXPECT_TRUE(rest.empty());
    ASSERT_EQ(frames.size(), 2u);

    JOX::ParamListView list;
    // The caller says whether entries are narrow or wide: false here for the frame built from
    // NarrowParam, true below for the one built from WideParam.
    ASSERT_EQ(JOX::ParamListView::parse(frames[0].body, false, list), JOX::FrameStatus::Ok);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.narrowAt(1).id, 3);
    EXPECT_EQ(list.narrowAt(1).value, 4);

    EXPECT_EQ(frames[1].header.addressA, 11u);
    EXPECT_EQ(frames[1].channel, 6);
    EXPECT_EQ(frames[1].type, 60);
    ASSERT_EQ(JOX::ParamListView::parse(frames[1].body, true, list), JOX::FrameStatus::Ok);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.wideAt(0).id, 5);
    EXPECT_EQ(list.wideAt(0).value, -300);
}

TEST(ParamListView, RejectsBodiesThatDisagreeWithTheirCount)
{
    struct Case {
        const char* name;
        Bytes body;
        bool wide;
    };
    // A body is a two-byte count followed by the entries, and its length must match exactly. With
    // count 2, narrow entries need 4 bytes and oneEntryShort has 3; with count 1 they need 2 and
    // oneEntryLong has 3. The last body would be valid as narrow but is too short for a wide
    // entry.
    const Case cases[] = {
        {"empty", {}, false},
        {"countOnly", {0}, false},
        {"oneEntryShort", {2, 0, 1, 2, 3}, false},
        {"oneEntryLong", {1, 0, 1, 2, 3}, false},
        {"wideReadAsNarrowLength", {1, 0, 1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JOX::ParamListView view;
        EXPECT_EQ(JOX::ParamListView::parse(c.body, c.wide, view), JOX::FrameStatus::BadLength);
    }
}

TEST(ConfigExtView, ReadsBackWhatTheRequestWrote)
{
    // Three slots are requested but only two are pushed, so the test also covers what a slot left
    // unfilled looks like to the reader.
    JOX::ConfigExtSetRequest request(0xFFFC, 1234, 3);
    const std::uint8_t address[] = {192, 168, 1, 20};
    const std::uint8_t port[] = {0x39, 0x23};
    ASSERT_TRUE(request.push(9, 4, address));
    ASSERT_TRUE(request.push(3, 2, port));
    const Bytes bytes = serialize(request);

    JOX::UnitFrame frame;
    ASSERT_EQ(JOX::UnitFrameParser::parseExact(bytes, frame), JOX::FrameStatus::Ok);
    JOX::ConfigExtView view;
    ASSERT_EQ(JOX::ConfigExtView::parse(frame.body, view), JOX::FrameStatus::Ok);
    // The count is the number of slots requested, not the number of pushes.
    ASSERT_EQ(view.count(), 3);

    JOX::ConfigExtEntry entry;
    // Entries come back in push order, each call moving the view on by one, so these checks depend
    // on their sequence.
    ASSERT_TRUE(view.next(entry));
    EXPECT_EQ(entry.id, 9);
    EXPECT_EQ(Bytes(entry.data.begin(), entry.data.end()), Bytes(address, address + 4));
    ASSERT_TRUE(view.next(entry));
    EXPECT_EQ(entry.id, 3);
    EXPECT_EQ(Bytes(entry.data.begin(), entry.data.end()), Bytes(port, port + 2));
    ASSERT_TRUE(view.next(entry)) << "the never pushed slot";
    EXPECT_EQ(entry.id, 0);
    EXPECT_TRUE(entry.data.empty());
    // After the last slot `next` reports false, which is how a reading loop ends.
    EXPECT_FALSE(view.next(entry));
}

TEST(ConfigExtView, RejectsLengthsBeyondTheBytes)
{
    struct Case {
        const char* name;
        Bytes body;
    };
    // A body is a count byte, then per entry an id byte, a two-byte length and the data, then a
    // trailer. entryHeaderCut has one of the two length bytes; dataLongerThanBody declares 65535
    // bytes with 3 left. The last two cases hold a complete entry followed by 2 and 4 bytes, one
    // too few and one too many for the trailer.
    const Case cases[] = {
        {"empty", {}},
        {"entryHeaderCut", {1, 9, 4}},
        {"dataLongerThanBody", {1, 9, 0xFF, 0xFF, 1, 2, 3}},
        {"trailerMissing", {1, 9, 1, 0, 0xAA, 0, 0}},
        {"trailerTooLong", {1, 9, 1, 0, 0xAA, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, as all of them share one expectation.
        SCOPED_TRACE(c.name);
        JOX::ConfigExtView view;
        EXPECT_EQ(JOX::ConfigExtView::parse(c.body, view), JOX::FrameStatus::BadLength);
    }
}

} // namespace
