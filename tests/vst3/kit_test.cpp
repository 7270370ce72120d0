// The kit's objects: streams, attribute lists and messages, parameters,
// the factory, the component and controller bases, the views.
#include <vst3/kit/audio_effect.h>
#include <vst3/kit/edit_controller.h>
#include <vst3/kit/editor_view.h>
#include <vst3/kit/fuid.h>
#include <vst3/kit/host_message.h>
#include <vst3/kit/memory_stream.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>

#include <test_support_vst3/host_objects.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vexo::test::vst3::RecordingComponentHandler;
using vexo::test::vst3::HandlerCall;

// Turns a zero-terminated UTF-16 text into UTF-8, so the tests can compare it with plain literals
// and a failure prints legibly.
std::string text(const TChar* s)
{
    return StringConvert::convert(StringConvert::view(s));
}

// --- MemoryStream -------------------------------------------------------------

TEST(MemoryStream, WritesGrowAndReadsComeBack)
{
    // adopt takes over the reference a new object is born with and adds none, so the count stays
    // at 1 and the stream goes away with the IPtr.
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream);
    char data[] = "abcdef";
    int32 written = 0;
    EXPECT_EQ(stream->write(data, 6, &written), kResultOk);
    EXPECT_EQ(written, 6);
    int64 pos = -1;
    // Writing left the position at 6, so without this seek the read would find nothing.
    EXPECT_EQ(stream->seek(2, IBStream::kIBSeekSet, &pos), kResultOk);
    EXPECT_EQ(pos, 2);
    char back[8] = {};
    int32 read = 0;
    // Eight bytes are asked for and 6 - 2 = 4 remain. A partial read still succeeds; only the
    // count tells how much of back is valid.
    EXPECT_EQ(stream->read(back, 8, &read), kResultOk);
    EXPECT_EQ(read, 4) << "a short read answers what was left";
    EXPECT_EQ(std::string(back, 4), "cdef");
    // Reading nothing at the end is kResultFalse, which keeps it apart from both a short read and
    // the invalid argument below.
    EXPECT_EQ(stream->read(back, 1, &read), kResultFalse) << "nothing left";
    EXPECT_EQ(read, 0);
    EXPECT_EQ(stream->read(back, -1, &read), kInvalidArgument);
    int64 size = 0;
    EXPECT_EQ(stream->getStreamSize(size), kResultOk);
    EXPECT_EQ(size, 6);
}

TEST(MemoryStream, SeekBeyondTheEndFillsTheGapOnWrite)
{
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream);
    char x = 'x';
    // Seeking past the end is allowed and does not by itself add bytes; the write at position 3
    // makes the size 4, with three zeros before the x.
    EXPECT_EQ(stream->seek(3, IBStream::kIBSeekSet), kResultOk);
    EXPECT_EQ(stream->write(&x, 1), kResultOk);
    ASSERT_EQ(stream->getSize(), 4);
    EXPECT_EQ(std::memcmp(stream->getData(), "\0\0\0x", 4), 0);
    // The position is 4 after the write, so -5 would lead to -1, before the start.
    EXPECT_EQ(stream->seek(-5, IBStream::kIBSeekCur), kInvalidArgument);
    EXPECT_EQ(stream->seek(0, 7), kInvalidArgument);
    int64 pos = 0;
    // Counted from the end: 4 - 1 = 3.
    EXPECT_EQ(stream->seek(-1, IBStream::kIBSeekEnd, &pos), kResultOk);
    EXPECT_EQ(pos, 3);
}

// A stream built on existing memory points into it, so that memory must outlive the stream. The
// view covers four bytes from index 2, hence "2345" even though eight are asked for.
TEST(MemoryStream, ViewIsReadOnlyAndNotCopied)
{
    const char bytes[] = "0123456789";
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream(bytes + 2, 4));
    EXPECT_EQ(stream->getData(), reinterpret_cast<const uint8*>(bytes + 2));
    char out[8] = {};
    int32 read = 0;
    EXPECT_EQ(stream->read(out, 8, &read), kResultOk);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(read)), "2345");
    char x = 'x';
    // Preset to 7, so the 0 below shows that the refused write still reports its count.
    int32 written = 7;
    EXPECT_EQ(stream->write(&x, 1, &written), kResultFalse);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(stream->setStreamSize(1), kResultFalse);
    // The claimed size of 10 is ignored when there is no memory behind it, and the stream stays
    // read-only instead of turning into a growing one.
    auto empty = IPtr<MemoryStream>::adopt(new MemoryStream(nullptr, 10));
    EXPECT_EQ(empty->getSize(), 0) << "no bytes behind a null view";
    EXPECT_EQ(empty->write(&x, 1), kResultFalse);
}

// Each query result is a temporary IPtr that releases its reference at the end of its statement,
// which is why the count is back at 1. IMessage stands for an interface the stream does not have.
TEST(MemoryStream, AnswersItsInterfaces)
{
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream);
    EXPECT_TRUE(IPtr<IBStream>::query(stream.get()));
    EXPECT_TRUE(IPtr<ISizeableStream>::query(static_cast<IBStream*>(stream.get())));
    EXPECT_FALSE(IPtr<IMessage>::query(static_cast<IBStream*>(stream.get())));
    EXPECT_EQ(stream->getRefCount(), 1u) << "queries released their references";
}

// --- Attribute lists and messages ------------------------------------------------

TEST(HostAttributeList, KeepsEachTypeAndRefusesOtherTypes)
{
    auto list = IPtr<HostAttributeList>::adopt(new HostAttributeList);
    EXPECT_EQ(list->setInt("i", -5), kResultOk);
    EXPECT_EQ(list->setFloat("f", 0.25), kResultOk);
    EXPECT_EQ(list->setString("s", u"h\u00e9llo"), kResultOk);
    const uint8 blob[3] = {1, 2, 3};
    EXPECT_EQ(list->setBinary("b", blob, 3), kResultOk);

    int64 i = 0;
    double f = 0;
    EXPECT_EQ(list->getInt("i", i), kResultOk);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(list->getFloat("f", f), kResultOk);
    EXPECT_EQ(f, 0.25);
    // Values are not converted between types: reading an int as a float fails just as reading a
    // missing key does.
    EXPECT_EQ(list->getFloat("i", f), kResultFalse) << "an int is no float";
    EXPECT_EQ(list->getInt("missing", i), kResultFalse);
    TChar small[3];
    // The room is given in bytes, not characters: three TChar are 6 bytes, enough for two
    // characters and the terminator.
    EXPECT_EQ(list->getString("s", small, sizeof(small)), kResultOk);
    EXPECT_EQ(std::u16string(small), u"h\u00e9") << "truncated to the room given";
    // One byte cannot hold even the two-byte terminator, so this is an error and not a truncation.
    EXPECT_EQ(list->getString("s", small, 1), kInvalidArgument);
    const void* data = nullptr;
    uint32 size = 0;
    EXPECT_EQ(list->getBinary("b", data, size), kResultOk);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(data, blob, 3), 0);
    // A key holds one value whatever its type, so storing an int under "b" drops the blob, and the
    // binary read after it fails.
    EXPECT_EQ(list->setInt("b", 1), kResultOk) << "a value of another type replaces it";
    EXPECT_EQ(list->getBinary("b", data, size), kResultFalse);
    EXPECT_EQ(list->setInt(nullptr, 1), kInvalidArgument);
}

TEST(HostMessage, CarriesItsIdAndAttributes)
{
    auto message = IPtr<HostMessage>::adopt(new HostMessage);
    // An id that was never set is null, not an empty text.
    EXPECT_EQ(message->getMessageID(), nullptr);
    message->setMessageID("JOX_PARAM_101");
    EXPECT_STREQ(message->getMessageID(), "JOX_PARAM_101");
    ASSERT_NE(message->getAttributes(), nullptr);
    // The message keeps one list and hands it out on each call: the value set through this call is
    // read through the next. The pointer is not released here, as it stays the message's own.
    EXPECT_EQ(message->getAttributes()->setFloat("VALUE", 0.5), kResultOk);
    double value = 0;
    EXPECT_EQ(message->getAttributes()->getFloat("VALUE", value), kResultOk);
    EXPECT_EQ(value, 0.5);
}

// --- FUID and texts -----------------------------------------------------------------

TEST(FUID, TextListsTheBytesInOrder)
{
    // A default id counts as not valid until it is given a value.
    FUID id;
    EXPECT_FALSE(id.isValid());
    EXPECT_TRUE(id.fromString("D1D66A62FEBC40168E9E1E1E824F816B"));
    EXPECT_EQ(id.toString(), "D1D66A62FEBC40168E9E1E1E824F816B");
    // The id's bytes are signed characters; without the cast 0xD1 would compare as a negative
    // number.
    EXPECT_EQ(static_cast<uint8>(id.data()[0]), 0xD1);
    EXPECT_EQ(static_cast<uint8>(id.data()[15]), 0x6B);
    // Built from four 32-bit words, each stored highest byte first, so the words read exactly like
    // the text.
    EXPECT_EQ(id, FUID(0xD1D66A62, 0xFEBC4016, 0x8E9E1E1E, 0x824F816B));
    // Empty, far too short, one digit short (31 of 32), and the right length with a digit that is
    // not hexadecimal.
    for (const char* bad : {"", "D1D66A62", "D1D66A62FEBC40168E9E1E1E824F816", "G1D66A62FEBC40168E9E1E1E824F816B"}) {
        // Starts with a known value, to show that a failed parse leaves the old id whole instead
        // of half overwritten.
        FUID unchanged(1, 2, 3, 4);
        EXPECT_FALSE(unchanged.fromString(bad)) << bad;
        EXPECT_EQ(unchanged, FUID(1, 2, 3, 4));
    }
}

TEST(StringConvert, RoundTripsAndReplacesInvalidBytes)
{
    // Covers one, two and four byte sequences; the last becomes a surrogate pair, two UTF-16 units
    // for one character.
    EXPECT_EQ(StringConvert::convert(std::string_view("a\xC3\xA9\xF0\x9F\x8E\xB5")), u"a\u00e9\U0001F3B5");
    EXPECT_EQ(StringConvert::convert(std::u16string_view(u"a\u00e9\U0001F3B5")), "a\xC3\xA9\xF0\x9F\x8E\xB5");
    // C3 announces a second byte that never comes, and the lone lead byte yields one replacement
    // character.
    EXPECT_EQ(StringConvert::convert(std::string_view("\xC3")), u"\uFFFD") << "truncated sequence";
    // C0 AF would be a two-byte spelling of "/", which UTF-8 forbids. Each of the two bytes is
    // replaced on its own.
    EXPECT_EQ(StringConvert::convert(std::string_view("\xC0\xAF")), u"\uFFFD\uFFFD") << "overlong form";
    // Four bytes hold three characters and the terminator, so the copy is cut to "abc" and still
    // ends properly.
    char field[4];
    StringConvert::copyFixed("abcdef", field, sizeof(field));
    EXPECT_EQ(std::string(field), "abc");
}

// --- Parameters ----------------------------------------------------------------------

struct RangeCase {
    const char* name;
    // Plain values in the parameter's own unit, while expectedDefault is normalized to 0..1.
    double min, max, def;
    int32 steps;
    double expectedDefault;
};

class RangeParameterDefault : public testing::TestWithParam<RangeCase> {};

// The expected value is (def - min) / (max - min): (0 + 20) / 40 = 0.5 for the continuous case and
// (12 - 10) / 4 = 0.5 for the offset steps. The empty range would divide 0 by 0 and must answer 0
// instead. The current value has to start at the default.
TEST_P(RangeParameterDefault, FollowsTheLinearRule)
{
    const RangeCase& c = GetParam();
    RangeParameter p(u"P", 1, u"dB", c.min, c.max, c.def, c.steps);
    EXPECT_DOUBLE_EQ(p.getInfo().defaultNormalizedValue, c.expectedDefault);
    EXPECT_DOUBLE_EQ(p.getNormalized(), c.expectedDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Kit, RangeParameterDefault,
    testing::Values(RangeCase{"Continuous", -20, 20, 0, 0, 0.5}, RangeCase{"OneStep", 0, 1, 1, 1, 1.0},
                    RangeCase{"Stepped", 0, 4, 1, 4, 0.25}, RangeCase{"SteppedOffset", 10, 14, 12, 4, 0.5},
                    RangeCase{"EmptyRange", 3, 3, 3, 0, 0.0}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// The normalized input is what a host passes; min, max, steps and precision decide how it is
// shown.
struct TextCase {
    const char* name;
    double min, max;
    int32 steps;
    int32 precision;
    double normalized;
    const char* expected;
};

class RangeParameterText : public testing::TestWithParam<TextCase> {};

// The text follows from min + normalized * (max - min): 0.75 * 40 - 20 = 10, printed "10.00" with
// precision 2. One step turns the value into "On" or "Off", and with several steps the whole step
// number is shown, so 0.5 of 4 steps is "2" despite the precision of 2.
TEST_P(RangeParameterText, ShowsThePlainValue)
{
    const TextCase& c = GetParam();
    // The unit is null here, so the text holds the number alone, and the default is simply the
    // minimum.
    RangeParameter p(u"P", 1, nullptr, c.min, c.max, c.min, c.steps);
    p.setPrecision(c.precision);
    String128 out;
    p.toString(c.normalized, out);
    EXPECT_EQ(text(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kit, RangeParameterText,
                         testing::Values(TextCase{"Continuous", -20, 20, 0, 2, 0.75, "10.00"},
                                         TextCase{"NoDecimals", 0, 100, 0, 0, 0.333, "33"},
                                         TextCase{"OnAboveHalf", 0, 1, 1, 2, 1.0, "On"},
                                         TextCase{"OffAtZero", 0, 1, 1, 2, 0.0, "Off"},
                                         TextCase{"WholeSteps", 0, 4, 4, 2, 0.5, "2"}),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Parsing goes from a plain number to a normalized one: (10 + 20) / 40 = 0.75, while 99 lies above
// 20 and ends at 1. Text that is no number is refused. toPlain runs the other way: 0.25 * 40 - 20
// = -10.
TEST(RangeParameter, ParsesNumbersIntoItsRange)
{
    RangeParameter p(u"P", 1, nullptr, -20, 20, 0);
    // Starts outside 0..1, so a parse that reports success without storing a value is noticed.
    ParamValue v = -1;
    EXPECT_TRUE(p.fromString(u"10", v));
    EXPECT_DOUBLE_EQ(v, 0.75);
    EXPECT_TRUE(p.fromString(u"99", v));
    EXPECT_DOUBLE_EQ(v, 1.0) << "clamped to the maximum";
    EXPECT_FALSE(p.fromString(u"loud", v));
    EXPECT_DOUBLE_EQ(p.toPlain(0.25), -10.0);
}

// Each string added after the first brings one step, so three entries make two steps and entry i
// sits at i / 2: A at 0, B at 0.5, C at 1. Parsing accepts only a text from the list.
TEST(StringListParameter, OneStepPerEntry)
{
    StringListParameter p(u"Mode", 7);
    p.appendString(u"A");
    p.appendString(u"B");
    p.appendString(u"C");
    EXPECT_EQ(p.getInfo().stepCount, 2);
    // Compared as a whole, so an extra flag fails as well as a missing one.
    EXPECT_EQ(p.getInfo().flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsList);
    String128 out;
    p.toString(1.0, out);
    EXPECT_EQ(text(out), "C");
    p.toString(0.5, out);
    EXPECT_EQ(text(out), "B");
    ParamValue v = 0;
    EXPECT_TRUE(p.fromString(u"B", v));
    EXPECT_DOUBLE_EQ(v, 0.5);
    EXPECT_FALSE(p.fromString(u"D", v));
}

TEST(ParameterContainer, FindsByIdAndIndexAndRefusesDuplicates)
{
    ParameterContainer container;
    ASSERT_NE(container.addParameter(new RangeParameter(u"A", 101, nullptr)), nullptr);
    ASSERT_NE(container.addParameter(new RangeParameter(u"B", 2101, nullptr)), nullptr);
    // The title is new but id 101 is taken, and the id decides. The null result, the count of 2
    // and the title "A" at the end show that the first parameter stays in place.
    EXPECT_EQ(container.addParameter(new RangeParameter(u"C", 101, nullptr)), nullptr);
    EXPECT_EQ(container.getParameterCount(), 2);
    // Ids may have gaps and indices may not: id 2101 is the second parameter added, so it sits at
    // index 1.
    EXPECT_EQ(container.getParameter(2101), container.getParameterByIndex(1));
    EXPECT_EQ(container.getParameter(5), nullptr);
    EXPECT_EQ(container.getParameterByIndex(2), nullptr);
    EXPECT_EQ(text(container.getParameter(101)->getInfo().title), "A");
}

// --- Factory --------------------------------------------------------------------------

int gMade = 0;

// A creation function for the factory; the count lets a test see whether an object was made at
// all. The cast picks one interface first, because EditController reaches FUnknown through several
// bases and a direct conversion would be ambiguous.
FUnknown* makeController(void*)
{
    ++gMade;
    return static_cast<IEditController*>(new EditController);
}

PClassInfo2 infoOf(const char* cid, const char* name)
{
    FUID id;
    // EXPECT and not ASSERT, since an ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(id.fromString(cid)) << cid;
    return makeClassInfo(id, kVstComponentControllerClass, 0, name, nullptr, "19.0.5973");
}

TEST(CPluginFactory, ListsAndCreatesItsClasses)
{
    PFactoryInfo fi{};
    StringConvert::copyFixed("Lorvenix", fi.vendor, sizeof(fi.vendor));
    fi.flags = PFactoryInfo::kUnicode;
    auto factory = IPtr<CPluginFactory>::adopt(new CPluginFactory(fi));
    const PClassInfo2 info = infoOf("53BC87061CAF4F1EB8308CC89F85079F", "vtCrestor");
    EXPECT_TRUE(factory->registerClass(info, makeController));
    // Registered by id: the second attempt is refused and, as the count shows, adds no entry.
    EXPECT_FALSE(factory->registerClass(info, makeController)) << "one registration per class id";
    EXPECT_EQ(factory->countClasses(), 1);

    PFactoryInfo back{};
    EXPECT_EQ(factory->getFactoryInfo(&back), kResultOk);
    EXPECT_STREQ(back.vendor, "Lorvenix");
    EXPECT_EQ(back.flags, 16);
    PClassInfo one{};
    EXPECT_EQ(factory->getClassInfo(0, &one), kResultOk);
    EXPECT_STREQ(one.category, "Component Controller Class");
    // With one class, index 1 is the first past the end.
    EXPECT_EQ(factory->getClassInfo(1, &one), kInvalidArgument);
    PClassInfoW wide{};
    // The class was registered with 8-bit texts, and the factory widens them for this record.
    EXPECT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::u16string(wide.name), u"vtCrestor");
    EXPECT_EQ(std::u16string(wide.version), u"19.0.5973");

    // The counter is shared by the whole file, so each test that reads it sets it to 0 first.
    gMade = 0;
    void* obj = nullptr;
    EXPECT_EQ(factory->createInstance(info.cid, IEditController::iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<IEditController*>(obj)->release();
    // The object must exist before it can be asked for an interface, so this failing call raises
    // gMade to 2 as well, even though the caller gets null.
    EXPECT_EQ(factory->createInstance(info.cid, IAudioProcessor::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(gMade, 2);
    FUID unknown(1, 2, 3, 4);
    // An unknown class id fails earlier, before any creation function runs: gMade stays at 2.
    EXPECT_EQ(factory->createInstance(unknown, IEditController::iid, &obj), kInvalidArgument);
    EXPECT_EQ(gMade, 2);

    auto asFactory3 = IPtr<IPluginFactory3>::query(static_cast<IPluginFactory3*>(factory.get()));
    EXPECT_TRUE(asFactory3);
}

TEST(CPluginFactory, ClassRecordsHoldTheirTextsCutToTheirFields)
{
    FUID id;
    ASSERT_TRUE(id.fromString("0123456789ABCDEF0123456789ABCDEF"));
    // Longer than the name field, to show the cut at kNameSize - 1 characters with the last place
    // kept for the terminator.
    const std::string longName(100, 'n');
    const PClassInfo2 info =
        makeClassInfo(id, kVstAudioEffectClass, kDistributable, longName.c_str(), "Fx|Delay", nullptr);
    EXPECT_EQ(FUID(info.cid).toString(), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_EQ(std::string(info.name), std::string(PClassInfo2::kNameSize - 1, 'n')) << "cut, zero-terminated";
    EXPECT_EQ(info.classFlags, 1u);
    EXPECT_STREQ(info.subCategories, "Fx|Delay");
    EXPECT_STREQ(info.vendor, "") << "the factory's vendor stands for the class's";
    EXPECT_STREQ(info.version, "") << "null reads as empty";
    EXPECT_STREQ(info.sdkVersion, "VST 3.8.0");
}

// Goes through IAudioProcessor for the same reason as makeController goes through IEditController.
// It shares that function's counter.
FUnknown* makeProcessor(void*)
{
    ++gMade;
    return static_cast<IAudioProcessor*>(new AudioEffect);
}

// 32 digits each. One id is the other with its bytes reversed, so neither a swap of the two
// classes nor a reversed byte order would go unnoticed.
constexpr const char* kProcessorId = "00112233445566778899AABBCCDDEEFF";
constexpr const char* kControllerId = "FFEEDDCCBBAA99887766554433221100";

// A complete, valid description except for the two ids, which the refusal test replaces with bad
// ones. The designated initializers must stay in the order in which EffectClasses declares its
// fields.
EffectClasses effectOf(const char* processorId, const char* controllerId)
{
    return {.vendor = "Maker",
            .url = "https://maker.example",
            .email = "mailto:help@maker.example",
            .name = "Effect",
            .version = "2.1.0",
            .subCategories = "Fx|Dynamics",
            .processorClassId = processorId,
            .createProcessor = makeProcessor,
            .controllerClassId = controllerId,
            .createController = makeController};
}

TEST(CPluginFactory, EffectFactoryListsTheProcessorThenTheController)
{
    auto factory = IPtr<CPluginFactory>::adopt(makeEffectFactory(effectOf(kProcessorId, kControllerId)));
    ASSERT_TRUE(factory);
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Maker");
    EXPECT_STREQ(info.url, "https://maker.example");
    EXPECT_STREQ(info.email, "mailto:help@maker.example");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(factory->countClasses(), 2);

    // The order is part of the check, processor at index 0 and controller at 1. Flags and
    // subcategories belong to the processor only; name, version and SDK version are shared and so
    // are compared directly in the loop.
    const struct {
        const char* cid;
        const char* category;
        uint32 flags;
        const char* subCategories;
    } expected[] = {
        {kProcessorId, "Audio Module Class", 1, "Fx|Dynamics"},
        {kControllerId, "Component Controller Class", 0, ""},
    };
    for (int32 i = 0; i < 2; ++i) {
        PClassInfo2 c{};
        ASSERT_EQ(factory->getClassInfo2(i, &c), kResultOk);
        const auto& e = expected[i];
        EXPECT_EQ(FUID(c.cid).toString(), e.cid) << i;
        EXPECT_STREQ(c.category, e.category) << i;
        EXPECT_EQ(c.classFlags, e.flags) << i;
        EXPECT_STREQ(c.subCategories, e.subCategories) << i;
        EXPECT_STREQ(c.name, "Effect") << i;
        EXPECT_STREQ(c.version, "2.1.0") << i;
        EXPECT_STREQ(c.sdkVersion, "VST 3.8.0") << i;
    }

    gMade = 0;
    FUID processor;
    ASSERT_TRUE(processor.fromString(kProcessorId));
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(processor, IAudioProcessor::iid, &obj), kResultOk);
    // obj was returned as IAudioProcessor, so it is released through that type.
    static_cast<IAudioProcessor*>(obj)->release();
    EXPECT_EQ(gMade, 1) << "each class made by its own function";
}

// Clears one creation function, chosen by pointer to member, and leaves the rest valid, so a
// refusal can have no other cause.
EffectClasses withoutFunction(CreateFunction EffectClasses::*function)
{
    EffectClasses effect = effectOf(kProcessorId, kControllerId);
    effect.*function = nullptr;
    return effect;
}

// Each case spoils one thing in an otherwise good description. makeEffectFactory must then return
// null and not a factory that lists only the class it could register.
TEST(CPluginFactory, EffectFactoryRefusesClassesItCannotName)
{
    const struct {
        const char* name;
        EffectClasses effect;
    } cases[] = {
        {"shortProcessorId", effectOf("00112233", kControllerId)},
        {"controllerIdNotHex", effectOf(kProcessorId, "GG112233445566778899AABBCCDDEEFF")},
        {"nullControllerId", effectOf(kProcessorId, nullptr)},
        {"oneIdForBoth", effectOf(kProcessorId, kProcessorId)},
        {"noProcessorFunction", withoutFunction(&EffectClasses::createProcessor)},
        {"noControllerFunction", withoutFunction(&EffectClasses::createController)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeEffectFactory(c.effect), nullptr) << c.name;
}

// --- Component and controller bases ------------------------------------------------------

TEST(AudioEffect, SecondInitializeIsRefusedAndBusesFollowArrangements)
{
    auto effect = IPtr<AudioEffect>::adopt(new AudioEffect);
    auto host = IPtr<vexo::test::vst3::TestHostApplication>::adopt(new vexo::test::vst3::TestHostApplication);
    EXPECT_EQ(effect->initialize(static_cast<IHostApplication*>(host.get())), kResultOk);
    // The refused call must not keep a second reference to the host; the count of 1 after
    // terminate depends on it.
    EXPECT_EQ(effect->initialize(static_cast<IHostApplication*>(host.get())), kResultFalse);
    effect->addAudioInput(u"AudioInput", SpeakerArr::kStereo);
    // The explicit 0 replaces the default flags, and getBusInfo must report it unchanged below.
    effect->addAudioInput(u"Mono Aux In", SpeakerArr::kMono, kAux, 0);
    effect->addAudioOutput(u"AudioOutput", SpeakerArr::kStereo);
    EXPECT_EQ(effect->getBusCount(kAudio, kInput), 2);
    BusInfo info{};
    EXPECT_EQ(effect->getBusInfo(kAudio, kInput, 1, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(info.busType, kAux);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(text(info.name), "Mono Aux In");
    EXPECT_EQ(effect->getBusInfo(kAudio, kInput, 2, info), kInvalidArgument);
    EXPECT_EQ(effect->activateBus(kAudio, kInput, 1, 1), kResultTrue);

    // One arrangement is passed for two inputs. Fewer than the bus count is accepted, and the
    // output bus turns from stereo to mono.
    SpeakerArrangement ins[] = {SpeakerArr::kMono};
    SpeakerArrangement outs[] = {SpeakerArr::kMono};
    EXPECT_EQ(effect->setBusArrangements(ins, 1, outs, 1), kResultTrue);
    SpeakerArrangement arr = 0;
    EXPECT_EQ(effect->getBusArrangement(kOutput, 0, arr), kResultTrue);
    EXPECT_EQ(arr, SpeakerArr::kMono);
    // Three arrangements exceed the two input buses. The array has a single element, so the count
    // must be rejected before the elements are read.
    EXPECT_EQ(effect->setBusArrangements(ins, 3, outs, 1), kResultFalse);

    ProcessSetup setup{kRealtime, kSample64, 512, 48000.};
    EXPECT_EQ(effect->setupProcessing(setup), kResultFalse) << "64-bit samples are refused";
    // The same setup with only the sample size changed is accepted, so the refusal above was due
    // to that field alone.
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ(effect->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->getProcessSetup().sampleRate, 48000.);

    // The processor's link to its controller is optional at this level: kResultFalse until
    // setControllerClass gives an id.
    TUID cid;
    EXPECT_EQ(effect->getControllerClassId(cid), kResultFalse) << "no controller class set";
    effect->setControllerClass(FUID(1, 2, 3, 4));
    EXPECT_EQ(effect->getControllerClassId(cid), kResultTrue);
    EXPECT_TRUE(iidEqual(cid, FUID(1, 2, 3, 4)));

    // terminate undoes initialize and the bus setup together: the buses are gone and the host
    // context is released.
    EXPECT_EQ(effect->terminate(), kResultOk);
    EXPECT_EQ(effect->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(host->getRefCount(), 1u) << "terminate released the host context";
}

TEST(AudioEffect, AnswersEveryInterfaceOfTheObject)
{
    auto effect = IPtr<AudioEffect>::adopt(new AudioEffect);
    IComponent* component = effect.get();
    // Each interface must be reachable from IComponent, whichever base of the object implements
    // it.
    for (const InterfaceId* iid : {&FUnknown::iid, &IPluginBase::iid, &IComponent::iid, &IAudioProcessor::iid,
                                   &IConnectionPoint::iid, &IProcessContextRequirements::iid}) {
        void* obj = nullptr;
        EXPECT_EQ(component->queryInterface(*iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // A successful query adds a reference. Each of these interfaces begins with FUnknown, so
        // the pointer can be released through that type without knowing which one it is.
        static_cast<FUnknown*>(obj)->release();
    }
    // A non-null start value shows that the failed query clears the pointer.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(component->queryInterface(IEditController::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // The IPtr's own reference is the only one left, so the failed query added none.
    EXPECT_EQ(effect->getRefCount(), 1u);
}

// Connects in one direction only: a knows b, and b is never told about a. A connection must be
// ended with the same peer it was made with, and afterwards b's count is back at 1.
TEST(ComponentBase, ConnectsOnceAndSendsToItsPeer)
{
    auto a = IPtr<EditController>::adopt(new EditController);
    auto b = IPtr<EditController>::adopt(new EditController);
    IConnectionPoint* pointB = b.get();
    EXPECT_EQ(a->connect(pointB), kResultOk);
    EXPECT_EQ(a->connect(pointB), kResultFalse);
    EXPECT_EQ(a->getPeer(), pointB);
    auto message = IPtr<HostMessage>::adopt(new HostMessage);
    // The message reaches b and the answer is b's own, so kResultFalse here means unhandled, not
    // undelivered.
    EXPECT_EQ(a->sendMessage(message.get()), kResultFalse) << "the base handles no message";
    // Messages are created by the host, and a was never initialized with one.
    EXPECT_EQ(a->allocateMessage(), nullptr) << "no host context, no message";
    EXPECT_EQ(a->disconnect(a.get()), kResultFalse) << "not the peer";
    EXPECT_EQ(a->disconnect(pointB), kResultOk);
    EXPECT_EQ(a->getPeer(), nullptr);
    EXPECT_EQ(b->getRefCount(), 1u);
}

// Edits pass straight to the host's handler in the order they are made. Before a handler is set
// they fail with kResultFalse, and beginEdit then leaves nothing behind that would show up in the
// log later.
TEST(EditController, ReportsEditsAndDirtyToTheHandler)
{
    auto controller = IPtr<EditController>::adopt(new EditController);
    EXPECT_EQ(controller->beginEdit(1), kResultFalse) << "no handler yet";
    auto handler = IPtr<RecordingComponentHandler>::adopt(new RecordingComponentHandler);
    EXPECT_EQ(controller->setComponentHandler(handler.get()), kResultTrue);
    EXPECT_EQ(controller->beginEdit(101), kResultOk);
    EXPECT_EQ(controller->performEdit(101, 0.5), kResultOk);
    EXPECT_EQ(controller->endEdit(101), kResultOk);
    // setDirty belongs to IComponentHandler2, not to the handler interface passed in, so the
    // controller needs a second reference from a query. terminate must drop both.
    EXPECT_EQ(controller->setDirty(1), kResultOk);
    EXPECT_EQ(controller->restartComponent(kParamValuesChanged), kResultOk);
    const auto calls = handler->calls();
    // Fatal on mismatch, because the entries are indexed directly below.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, HandlerCall::BeginEdit);
    EXPECT_EQ(calls[1].kind, HandlerCall::PerformEdit);
    EXPECT_EQ(calls[1].value, 0.5);
    EXPECT_EQ(calls[2].kind, HandlerCall::EndEdit);
    EXPECT_EQ(calls[3].kind, HandlerCall::SetDirty);
    EXPECT_EQ(calls[4].kind, HandlerCall::Restart);
    EXPECT_EQ(calls[4].value, kParamValuesChanged);
    EXPECT_EQ(controller->setKnobMode(kLinearMode), kResultTrue);
    EXPECT_EQ(controller->getKnobMode(), kLinearMode);
    // 7 is none of the knob modes and is refused.
    EXPECT_EQ(controller->setKnobMode(7), kResultFalse);
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(handler->getRefCount(), 1u) << "terminate dropped both handler references";
}

// Counts the notices an EditorView sends to its controller, so the test can tell that attaching
// and removing each give exactly one.
class RecordingController : public EditController {
public:
    void editorAttached(EditorView*) override { ++attached; }
    void editorRemoved(EditorView*) override { ++removed; }
    int attached = 0;
    int removed = 0;
};

TEST(EditorView, TellsItsControllerAndKeepsRectAndFrame)
{
    auto controller = IPtr<RecordingController>::adopt(new RecordingController);
    ViewRect rect{0, 0, 1200, 700};
    auto view = IPtr<EditorView>::adopt(new EditorView(controller.get(), &rect));
    // One reference is the test's and one the view's, so the controller cannot disappear while a
    // view still points to it.
    EXPECT_EQ(controller->getRefCount(), 2u);
    ViewRect size{};
    EXPECT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), 1200);
    EXPECT_EQ(size.getHeight(), 700);
    // The window id is passed as the pointer's value, and the platform type tells the view how to
    // read it.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x400001), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE(view->isAttached());
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(controller->attached, 1);
    EXPECT_EQ(controller->removed, 1);
    ViewRect smaller{0, 0, 300, 200};
    // onSize replaces the stored rectangle, 1200 wide until now, and works after the view has been
    // removed.
    EXPECT_EQ(view->onSize(&smaller), kResultTrue);
    EXPECT_EQ(view->getRect().getWidth(), 300);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    // Drops the last reference to the view and so destroys it; only then is the controller's count
    // back at 1.
    view.reset();
    EXPECT_EQ(controller->getRefCount(), 1u) << "the view released its controller";
}

} // namespace
