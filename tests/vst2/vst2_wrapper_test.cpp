// The VST2 face of the test plug-in, driven as a VST2 host does: the entry,
// the dispatcher's opcodes, parameters, processing and the state chunk.
#include "pass_through_ids.h"

#include <vst2/aeffect.h>

#include <os/shared_library.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vst2;
namespace ids = vexo::test::pass_through;

// Keeps what the plug-in asks of its host during one test. The fixture owns it and publishes it
// through gHost, since hostCallback is a plain function with no argument that could carry it. The
// version field works the other way: it is the answer the plug-in gets, so a test must set it
// before calling main.
struct HostLog {
    std::vector<std::pair<int32_t, int32_t>> calls; // opcode, index
    std::vector<float> automated;
    intptr_t version = 2400;
};

// Set by SetUp and cleared by TearDown only after the effect is closed, so calls the plug-in makes
// during effClose still reach the log.
HostLog* gHost = nullptr;

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    if (gHost == nullptr)
        return 0;
    // Logged before the opcode is looked at, so requests this host answers with a plain 0 are
    // recorded too.
    gHost->calls.emplace_back(opcode, index);
    if (opcode == audioMasterVersion)
        return gHost->version;
    if (opcode == audioMasterAutomate)
        gHost->automated.push_back(opt);
    return 0;
}

// SetUp only loads the library and finds the entry. Each test calls open() itself, because the
// refusal test needs main without an effect. The helpers below dereference effect, so they may run
// only between open() and close().
class Vst2Host : public testing::Test {
protected:
    void SetUp() override
    {
        gHost = &log;
        ASSERT_TRUE(library.loaded()) << library.error();
        main = library.function<AEffect*(HostCallback)>("VSTPluginMain");
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override
    {
        // Effect is null when a test never opened one, or when SetUp failed: TearDown runs in that
        // case too.
        if (effect != nullptr)
            close();
        gHost = nullptr;
    }

    // Creates an instance and sends effOpen to it. The assertion leaves the function before
    // dispatch could go through a null effect.
    void open()
    {
        effect = main(&hostCallback);
        ASSERT_NE(effect, nullptr);
        dispatch(effOpen);
    }
    // Forgets the pointer right after effClose, so TearDown does not close the same effect twice
    // and a test can call open() again for a second instance.
    void close()
    {
        EXPECT_EQ(dispatch(effClose), 1);
        effect = nullptr;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string text(int32_t opcode, int32_t index = 0)
    {
        char buffer[256];
        // The filler makes the terminator the plug-in's job: if it writes none, strnlen runs on
        // into the x's and the returned text no longer matches.
        std::memset(buffer, 'x', sizeof(buffer));
        dispatch(opcode, index, 0, buffer);
        return std::string(buffer, strnlen(buffer, sizeof(buffer)));
    }
    // Runs one block and returns the left output followed by the right, 2 * frames samples in all.
    // Both input channels must hold at least that many frames.
    std::vector<float> process(std::vector<std::vector<float>>& in, int32_t frames)
    {
        // -7 lies outside the -1..1 signals used here, so a sample the plug-in leaves unwritten
        // cannot pass for a processed one.
        std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<std::size_t>(frames), -7.f));
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        effect->processReplacing(effect, inputs, outputs, frames);
        std::vector<float> both = out[0];
        both.insert(both.end(), out[1].begin(), out[1].end());
        return both;
    }

    HostLog log;
    vexo::os::SharedLibrary library = vexo::os::SharedLibrary::open(VEXO_TEST_PASS_THROUGH_SO);
    AEffect* (*main)(HostCallback) = nullptr;
    AEffect* effect = nullptr;
};

// Calls main directly and leaves effect null, so TearDown has nothing to close.
TEST_F(Vst2Host, NoEffectForAHostWithoutVersionOrCallback)
{
    log.version = 0;
    EXPECT_EQ(main(&hostCallback), nullptr);
    EXPECT_EQ(main(nullptr), nullptr);
}

TEST_F(Vst2Host, EffectDescribesThePlugIn)
{
    open();
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, ids::kVst2UniqueId);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 1);
    EXPECT_NE(effect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(effect->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(text(effGetEffectName), ids::kName);
    EXPECT_EQ(text(effGetVendorString), ids::kVendor);
    EXPECT_EQ(text(effGetParamName), "Mute");
    EXPECT_EQ(text(effGetParamDisplay), "Off");
    // Zeroed, so a flag or text found later was written by the plug-in.
    VstParameterProperties properties{};
    ASSERT_EQ(dispatch(effGetParameterProperties, 0, 0, &properties), 1);
    EXPECT_STREQ(properties.label, "Mute");
    EXPECT_STREQ(properties.shortLabel, "Mute");
    EXPECT_NE(properties.flags & kVstParameterIsSwitch, 0) << "two steps: a switch";
    EXPECT_FLOAT_EQ(properties.stepFloat, 1.f);
    EXPECT_EQ(properties.flags & kVstParameterUsesIntegerMinMax, 0) << "values stay in 0..1";
    // With one parameter, index 1 is the first one out of range.
    EXPECT_EQ(dispatch(effGetParameterProperties, 1, 0, &properties), 0) << "no such parameter";
    // The class's version "major.minor.build" as major << 16 | minor << 8 |
    // build's low byte, both in the effect and through the dispatcher.
    unsigned major = 0, minor = 0, build = 0;
    ASSERT_EQ(std::sscanf(VEXO_TEST_PLUGIN_VERSION, "%u.%u.%u", &major, &minor, &build), 3);
    // Version "2.1.300" would give 2 << 16 = 131072, plus 1 << 8 = 256, plus 300 & 0xFF = 44,
    // together 131372. The mask keeps a large build number from running into the minor byte.
    EXPECT_EQ(effect->version, static_cast<int32_t>((major << 16) | (minor << 8) | (build & 0xFF)));
    EXPECT_EQ(dispatch(effGetVendorVersion), effect->version);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(dispatch(effGetVstVersion), kVstVersion);
    EXPECT_EQ(dispatch(effCanBeAutomated, 0), 1);
    EXPECT_EQ(dispatch(effCanBeAutomated, 5), 0);
    // -1 is VST2's definite no, as distinct from 0 for "don't know". The cast is needed because
    // the dispatcher takes a void*.
    EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), -1);
    EXPECT_EQ(dispatch(effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
}

TEST_F(Vst2Host, EditorOpensInAnX11Parent)
{
    open();
    // The plug-in is handed the address of this pointer and stores the address of its own
    // rectangle there; the test frees nothing.
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1) << "the size is known before the editor opens";
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, ids::kEditorWidth);
    EXPECT_EQ(rect->bottom - rect->top, ids::kEditorHeight);
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, nullptr), 0) << "no parent window";
    // An X11 window id travels as the pointer's value itself; it is not the address of anything.
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x400001)), 1);
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x400001)), 0) << "open already";
    EXPECT_EQ(dispatch(effEditClose), 1);
    EXPECT_EQ(dispatch(effEditClose), 0);
    // The editor is left open on purpose of the sequence's end, so TearDown's effClose meets an
    // effect with an open view.
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x400001)), 1) << "a new view each time";
}

TEST_F(Vst2Host, ProcessingIsBitExactAndFollowsTheParameter)
{
    open();
    // Rate and block size come before effMainsChanged with 1, which switches processing on: a VST2
    // host announces both while the effect is suspended.
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    dispatch(effSetBlockSize, 0, 256);
    dispatch(effMainsChanged, 0, 1);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-1.f, 1.f);
    std::vector<std::vector<float>> in(2, std::vector<float>(256));
    for (auto& channel : in)
        for (auto& s : channel)
            s = value(random);
    // Laid out as process() returns its result: the left channel, then the right.
    std::vector<float> expected = in[0];
    expected.insert(expected.end(), in[1].begin(), in[1].end());
    const std::vector<float> out = process(in, 256);
    // Compares bits, not values: with ==, a -0 turned into +0 would go unnoticed.
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0);

    effect->setParameter(effect, 0, 1.f);
    EXPECT_EQ(effect->getParameter(effect, 0), 1.f);
    EXPECT_EQ(text(effGetParamDisplay), "On");
    // 512 is two channels of 256 frames. Here values are compared, so a zero of either sign counts
    // as silence.
    EXPECT_EQ(process(in, 256), std::vector<float>(512, 0.f)) << "muted from the next block on";
    dispatch(effMainsChanged, 0, 0);
}

TEST_F(Vst2Host, ChunkRoundTripsBothHalves)
{
    open();
    effect->setParameter(effect, 0, 1.f);
    dispatch(effMainsChanged, 0, 1);
    std::vector<std::vector<float>> in(2, std::vector<float>(16, 0.5f));
    process(in, 16); // the processor takes the value: its state now says muted
    void* data = nullptr;
    // Returns the byte count and stores the chunk's address in data.
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    ASSERT_EQ(size, 16 + ids::kStateSize) << "an empty controller state";
    // The bytes belong to the effect, so they are copied before close() ends its life.
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    // The chunk starts with the component state's size as eight bytes, lowest first, so byte 0
    // alone equals a size below 256.
    EXPECT_EQ(chunk[0], ids::kStateSize);
    // With an empty controller state the component's state ends the chunk, and its last byte is
    // the mute value.
    EXPECT_EQ(chunk.back(), 1);
    close();

    open();
    // The new instance starts unmuted, so the 1 read after effSetChunk can only have come from the
    // chunk.
    EXPECT_EQ(effect->getParameter(effect, 0), 0.f);
    // effSetChunk answers 0 here as well as for the malformed chunks below, so the tests judge
    // success by the parameter, not by the result.
    EXPECT_EQ(dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), const_cast<uint8_t*>(chunk.data())), 0);
    EXPECT_EQ(effect->getParameter(effect, 0), 1.f) << "the controller followed the component's state";
}

struct BadChunk {
    const char* name;
    std::vector<uint8_t> bytes;
};

// Builds a chunk whose header claims c component bytes and k controller bytes, while payload alone
// decides how many really follow. The sizes are written lowest byte first: c = 5 gives 05 and
// seven zeros in bytes 0 to 7, and k fills bytes 8 to 15. Going through uint64_t turns -1 into
// eight FF bytes.
std::vector<uint8_t> chunkOf(int64_t c, int64_t k, std::size_t payload)
{
    std::vector<uint8_t> bytes(16 + payload, 0);
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(c) >> (8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<uint8_t>(static_cast<uint64_t>(k) >> (8 * i));
    }
    // A valid muted processor state where the component state would start.
    if (payload >= 5)
        std::memcpy(bytes.data() + 16, "VXPT\1", 5);
    return bytes;
}

// Takes the parameter through WithParamInterface, not TestWithParam, because Vst2Host already
// brings in testing::Test and a second copy would be ambiguous.
class Vst2BadChunk : public Vst2Host, public testing::WithParamInterface<BadChunk> {};

TEST_P(Vst2BadChunk, ChangesNothing)
{
    open();
    // A copy, since GetParam() is const and dispatch wants a writable pointer.
    std::vector<uint8_t> bytes = GetParam().bytes;
    EXPECT_EQ(dispatch(effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data()), 0);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.f) << "the state was not applied";
}

// The sizes miss by as little as possible: 6 claimed of 5 present, or 5 + 1 of 5. For the huge
// pair, a 64-bit sum wraps to -2, and adding the 16 header bytes gives 14, which would seem to fit
// the 21 bytes given. The names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Wrapper, Vst2BadChunk,
                         testing::Values(BadChunk{"Empty", {}}, BadChunk{"ShortHeader", std::vector<uint8_t>(15, 0)},
                                         BadChunk{"NegativeComponentSize", chunkOf(-1, 0, 5)},
                                         BadChunk{"NegativeControllerSize", chunkOf(5, -1, 5)},
                                         BadChunk{"ComponentPastTheEnd", chunkOf(6, 0, 5)},
                                         BadChunk{"BothPastTheEnd", chunkOf(5, 1, 5)},
                                         BadChunk{"HugeSizesThatWrap", chunkOf(INT64_MAX, INT64_MAX, 5)}),
                         [](const testing::TestParamInfo<BadChunk>& info) { return std::string(info.param.name); });

// The counterpart to ChangesNothing: the same payload with honest sizes does mute, so the refusals
// there are due to the sizes and not to a payload that could never apply.
TEST_F(Vst2Host, ValidChunkOfTheSameShapeIsApplied)
{
    open();
    std::vector<uint8_t> bytes = chunkOf(5, 0, 5);
    EXPECT_EQ(dispatch(effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data()), 0);
    EXPECT_EQ(effect->getParameter(effect, 0), 1.f);
}

} // namespace
