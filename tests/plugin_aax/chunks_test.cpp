// The state chunk of an AAX instance: its id, the default chunk per layout,
// the bounds of the host's chunk, and refused chunks that change nothing.
#include "adapter_fixture.h"

#include <plugin_aax/preset_manager.h>

#include <plugin_model/app_context.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_linker_emb_wrapper.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

using namespace vexo::test;
using namespace vexo::test::aaxadapter;

// The expected id is written out as a number here instead of being taken from the adapter, so the
// first test fails if JOX::AAXChunkId ever changes.
constexpr AAX::CTypeID chunkId = 0x004A4F58;
/// A row of the product's own table ("P0"), which its state carries.
constexpr std::uint32_t ProductRow = 0;

// Looks for the chunk's name in the raw bytes. The name starts after the six 32-bit fields at the
// head of AAX_SPlugInChunk, hence offset 24. Only seven characters are compared, so a longer name
// that begins the same way also matches. The length is not checked: the caller must pass at least
// 31 bytes.
bool namedDefault(const std::vector<unsigned char>& chunk)
{
    return std::memcmp(chunk.data() + 24, "default", 7) == 0;
}

class AaxChunks : public AdapterTest {};

TEST_F(AaxChunks, TheOneChunkIsJoxAndOtherIdsAreRefused)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    AAX_IEffectParameters& parameters = *instance->parameters();
    EXPECT_EQ(chunkId, JOX::AAXChunkId);
    // 77 is neither the chunk id nor zero, so both writes can be seen: the id for index 0, and the
    // zero that replaces it when index 1 is refused.
    AAX::CTypeID id = 77;
    EXPECT_EQ(parameters.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, chunkId);
    EXPECT_EQ(parameters.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    std::uint32_t size = 0;
    EXPECT_EQ(parameters.GetChunkSize(chunkId + 1, &size), AAX_ERROR_INVALID_CHUNK_ID);
    // The buffer is all zeros, so it also declares a size of 0, which SetChunk would have its own
    // error for. Getting the id error instead shows that the id is judged first.
    std::vector<unsigned char> chunk(4096);
    auto* header = reinterpret_cast<AAX_SPlugInChunk*>(chunk.data());
    EXPECT_EQ(parameters.GetChunk(chunkId + 1, header), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(parameters.SetChunk(chunkId + 1, header), AAX_ERROR_INVALID_CHUNK_ID);
}

// Which layouts have already handed out their default chunk is remembered outside the instances,
// so one instance's save changes what the next one gets. firstMono uses up the mono entry, and
// secondMono then saves its live state although nobody has edited it. The order of the saves is
// therefore part of the test.
TEST_F(AaxChunks, OnlyTheFirstChunkOfEachLayoutIsTheDefaultAndOnlyWhileItHoldsTheDefaults)
{
    auto firstMono = makeInstance(kMono);
    auto secondMono = makeInstance(kMono);
    auto stereo = makeInstance(kStereo);
    ASSERT_TRUE(firstMono && secondMono && stereo);
    const auto first = firstMono->saveChunk();
    const auto second = secondMono->saveChunk();
    const auto other = stereo->saveChunk();
    ASSERT_TRUE(first && second && other);
    EXPECT_TRUE(namedDefault(*first));
    EXPECT_FALSE(namedDefault(*second)) << "a later instance of the layout saves its live state";
    EXPECT_TRUE(namedDefault(*other)) << "layouts have entries of their own";
    // The entry is used up for the instance that took it as well: with no restore in between, its
    // second save is not named the default.
    EXPECT_FALSE(namedDefault(*firstMono->saveChunk()));

    // A project opened and saved at once keeps what it restored.
    ASSERT_EQ(secondMono->setParameter("P0", 1.0), AAX_SUCCESS);
    const auto changed = secondMono->saveChunk();
    ASSERT_TRUE(changed);
    // Makes the mono entry available again. Without this, the save below would be unnamed simply
    // because firstMono had already used the entry, and the test would not show that the restored
    // P0 of 1.0 is the reason.
    JOX::AAXGenericParameters::resetDefaultChunksServed();
    auto reopened = makeInstance(kMono);
    ASSERT_EQ(reopened->restoreChunk(*changed), AAX_SUCCESS);
    const auto saved = reopened->saveChunk();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(namedDefault(*saved)) << "not the defaults, so not named so";
    // A further instance reads the saved chunk back, which proves that it carries P0 = 1.0 in its
    // data and is not just missing the default name. Both the host's parameter and the core's
    // value are checked.
    auto check = makeInstance(kMono);
    ASSERT_EQ(check->restoreChunk(*saved), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(check->parameter("P0"), 1.0);
    EXPECT_DOUBLE_EQ(coreValue(*check, ProductRow), 1.0);
}

// An instance that restores its own chunk and is asked again saves the
// same bytes: the default chunk is named the default again while the state
// still holds the defaults, and a changed state is saved as it was.
TEST_F(AaxChunks, AnInstanceSavesTheChunkItRestoredByteForByte)
{
    // Unlike firstMono's second save in the test above, the second save here follows a restore,
    // and that restore is what allows the default name again.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a changed state" : "the default chunk");
        // Each pass needs an unused entry for the layout. The first pass uses it up, and without
        // the reset the changed state of the second pass would go unnamed whatever its values
        // were.
        JOX::AAXGenericParameters::resetDefaultChunksServed();
        auto instance = makeInstance(kMono);
        ASSERT_TRUE(instance && instance->ready());
        if (changed) {
            ASSERT_EQ(instance->setParameter("P0", 0.37), AAX_SUCCESS);
        }
        const auto saved = instance->saveChunk();
        ASSERT_TRUE(saved);
        EXPECT_EQ(namedDefault(*saved), !changed);
        ASSERT_EQ(instance->restoreChunk(*saved), AAX_SUCCESS);
        // Both sides are optional byte vectors, so this compares presence, length, header and
        // state data in one go.
        EXPECT_EQ(instance->saveChunk(), saved);
        // Changed after the restore, the state is no longer the default.
        ASSERT_EQ(instance->setParameter("P0", 0.61), AAX_SUCCESS);
        // In the first pass this save follows a restore of the default chunk, so the edit to 0.61
        // alone must take the default name away again.
        const auto later = instance->saveChunk();
        ASSERT_TRUE(later);
        EXPECT_FALSE(namedDefault(*later));
    }
}

TEST_F(AaxChunks, ADefaultChunkKeepsTheConnectionFromTheSecondRestoreOn)
{
    // The default chunk comes from another instance, because the one under test must not have
    // restored anything before the steps begin.
    auto first = makeInstance(kMono);
    ASSERT_TRUE(first && first->ready());
    const auto defaults = first->saveChunk();
    ASSERT_TRUE(defaults && namedDefault(*defaults));
    auto instance = makeInstance(kMono);
    ASSERT_TRUE(instance && instance->ready());
    JOX::IParamContainer& container = *controllerOf(*instance).getParamContainer();
    // Read before anything is written to id 101. The chunk was saved from an equally untouched
    // instance, so this is also the value that the first restore should bring back.
    const double defaultId = container.getParameterValue(101);
    const double connected = 0.25;
    struct Step {
        const char* name;
        double expected;
    };
    // The two steps run on the same instance with the same chunk. Only the number of restores
    // before them differs, so they cannot be reordered or given instances of their own.
    const Step steps[] = {{"the first restore takes the chunk's connection", defaultId},
                          {"a later one keeps the running connection", connected}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Set again before every restore. In the first step 0.25 must be overwritten by the
        // chunk's value, in the second it must survive.
        container.setParameterValue(101, connected);
        ASSERT_EQ(instance->restoreChunk(*defaults), AAX_SUCCESS);
        EXPECT_DOUBLE_EQ(container.getParameterValue(101), step.expected);
    }
}

TEST_F(AaxChunks, AChunkNamedDefaultWithATailCountsAsDefault)
{
    struct Case {
        const char* name;
        bool isDefault;
    };
    // The match is on the first seven characters and is case-sensitive: "default-2" passes because
    // its tail is not looked at, "defaul" is one character short, and "Default" differs in its
    // first letter.
    const Case cases[] = {{"default", true}, {"default-2", true}, {"defaul", false}, {"Default", false}, {"", false}};
    for (const Case& c : cases) {
        // Zeroed first, because the copy below leaves out the terminating null. The remaining
        // bytes of fName then end the name.
        AAX_SPlugInChunk chunk{};
        std::memcpy(chunk.fName, c.name, std::strlen(c.name));
        EXPECT_EQ(JOX::AAXGenericParameters::isDefaultChunk(chunk), c.isDefault) << c.name;
    }
}

TEST_F(AaxChunks, ASaveBeyondTheHostsChunkFailsInsteadOfCuttingTheState)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    AAX_IEffectParameters& parameters = *instance->parameters();
    // No size asked: the host's chunk holds nothing.
    std::vector<unsigned char> empty(4096, 0);
    // The buffer really has 4096 bytes, but GetChunk receives a pointer without a capacity. The
    // call has to fail rather than assume there is room.
    EXPECT_EQ(parameters.GetChunk(chunkId, reinterpret_cast<AAX_SPlugInChunk*>(empty.data())),
              AAX_ERROR_MALFORMED_CHUNK);
    // A host chunk one byte smaller than the state: refused, nothing
    // written past it.
    JOX::IParamContainer* container = controllerOf(*instance).getParamContainer();
    // A preset manager is used directly because its savePreset takes the capacity as an argument,
    // which lets the test choose a limit one byte too small.
    JOX::AAXPresetManager bridge;
    const std::uint32_t size = bridge.chunkSize(container);
    std::vector<unsigned char> exact(AAX_CHUNK_HEADER_SIZE + size + 64, 0xEE);
    auto* exactChunk = reinterpret_cast<AAX_SPlugInChunk*>(exact.data());
    ASSERT_EQ(bridge.savePreset(exactChunk, container, size), AAX_SUCCESS);
    // The size actually written is read back from the header, since the capacity passed in may be
    // larger than the state needs.
    const auto written = static_cast<std::uint32_t>(exactChunk->fSize);
    // A size of zero would make the unsigned written - 1 below wrap around to a huge capacity, and
    // the refusal would no longer be tested.
    ASSERT_GT(written, 0u);
    // The vector is 65 bytes larger than the capacity passed below. A write past the limit
    // therefore lands in memory the test owns and shows up as a byte that is no longer 0xEE.
    std::vector<unsigned char> small(AAX_CHUNK_HEADER_SIZE + written + 64, 0xEE);
    EXPECT_EQ(bridge.savePreset(reinterpret_cast<AAX_SPlugInChunk*>(small.data()), container, written - 1),
              AAX_ERROR_MALFORMED_CHUNK);
    // Starts at the first byte beyond the stated capacity. With 100 bytes written before, the
    // capacity is 99 and data bytes 99 to 163 are checked. Bytes before that are not checked, so a
    // refused save may have touched them.
    for (std::size_t i = AAX_CHUNK_HEADER_SIZE + written - 1; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xEE) << "nothing written past the host's chunk, at " << i;
    // Asked again: it fits.
    EXPECT_TRUE(instance->saveChunk().has_value());
}

TEST_F(AaxChunks, AChunkDeclaringNoBytesOrCutShortChangesNothing)
{
    auto source = makeInstance();
    auto target = makeInstance();
    ASSERT_TRUE(source && target);
    ASSERT_EQ(source->setParameter("P0", 1.0), AAX_SUCCESS);
    const auto good = source->saveChunk();
    ASSERT_TRUE(good);
    // The refused chunks carry P0 = 1.0, so a value applied before the refusal would show as a
    // difference from this one.
    const double before = target->parameter("P0");

    std::vector<unsigned char> noBytes(*good);
    const std::int32_t zero = 0;
    // The declared size is the first field of the chunk, so writing four bytes at the start
    // replaces it and leaves the state data complete.
    std::memcpy(noBytes.data(), &zero, sizeof zero);
    std::vector<unsigned char> cut(*good);
    cut.resize(cut.size() - 1);
    // The header is corrected to the shortened length: 100 data bytes become 99 present and 99
    // declared. The chunk agrees with itself, so the refusal has to come from reading the state
    // and not from a size mismatch.
    const std::int32_t cutSize = static_cast<std::int32_t>(cut.size() - AAX_CHUNK_HEADER_SIZE);
    std::memcpy(cut.data(), &cutSize, sizeof cutSize);
    struct Case {
        const char* name;
        const std::vector<unsigned char>& chunk;
    };
    const Case cases[] = {{"size 0", noBytes}, {"one byte short", cut}};
    for (const Case& c : cases) {
        EXPECT_EQ(target->restoreChunk(c.chunk), AAX_ERROR_MALFORMED_CHUNK) << c.name;
        EXPECT_DOUBLE_EQ(target->parameter("P0"), before) << c.name;
        EXPECT_DOUBLE_EQ(coreValue(*target, ProductRow), before) << c.name;
    }
    // The same target then takes the intact chunk, which shows that the two refusals leave nothing
    // behind that blocks a later restore.
    EXPECT_EQ(target->restoreChunk(*good), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(coreValue(*target, ProductRow), 1.0);
}

} // namespace

// A product whose channels always link in pairs: every parameter of channel
// 0 and its copy 2000 ids up take the same value on a linked change.
constexpr std::uint32_t PartnerOffset = 2000;

class PairLinker : public JOX::ParamLinkerEmbWrapper {
public:
    PairLinker()
        : JOX::ParamLinkerEmbWrapper(
              PartnerOffset, 2, 255, 255, 255, 0, 4, [](const JOX::LinkedValuesRequest&) { return true; },
              [](std::uint8_t, std::uint32_t&) { return false; })
    {
    }
    // Reports both ids of the pair in changes, the requested one included, and returns true for
    // every request. The container is not consulted, so the link does not depend on the current
    // values.
    bool processChange(const JOX::ParamChangeRequest& request, const JOX::IParamContainer&,
                       std::map<std::uint32_t, double>& changes, JOX::INotifyManager*, bool& handledBySelection) override
    {
        handledBySelection = false;
        // Works from either side of the pair: id 0 gives 2000 and id 2000 gives 0. This relies on
        // the ids of channel 0 staying below 2000.
        const std::uint32_t partner =
            request.id >= PartnerOffset ? request.id - PartnerOffset : request.id + PartnerOffset;
        changes[request.id] = request.value;
        changes[partner] = request.value;
        return true;
    }
};

class PairLinkerFactory : public JOX::IFactory<JOX::IParamLinker> {
public:
    // Every call makes a new linker that the caller owns, so instances do not share one through
    // the factory.
    std::unique_ptr<JOX::IParamLinker> create() override { return std::make_unique<PairLinker>(); }
};

class AaxLinkedChunks : public AdapterTest {
protected:
    // Static because the result is passed to the base constructor, which runs before this object's
    // own part exists.
    static ProductOptions linkedOptions()
    {
        ProductOptions options = productOptions();
        options.channels = 2;
        return options;
    }
    AaxLinkedChunks() : AdapterTest(linkedOptions())
    {
        // Registered after the base fixture is constructed and before a test body makes its first
        // instance, so the instances made there can find the factory.
        JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IParamLinker>>(JOX::BeanKeys::ParamLinker,
                                                                             std::make_unique<PairLinkerFactory>());
    }
    /// A two-channel instance (the stereo effect in the Stereo layout).
    std::unique_ptr<aax::AaxInstance> makeLinked() { return makeInstance(kStereo, true, 1); }
};

TEST_F(AaxLinkedChunks, ARestoredChunkSetsEachOfALinkedPairAndNeitherFollowsTheOther)
{
    constexpr std::uint32_t first = ProductRow;
    // The id that the linker computes for P0, 0 + 2000. The host knows this parameter as P0_2.
    constexpr std::uint32_t partner = ProductRow + PartnerOffset;
    auto target = makeLinked();
    ASSERT_TRUE(target && target->ready());
    // The pair is linked in this instance: a host edit of one moves both.
    const auto hostEditLinks = [&](double value) {
        SCOPED_TRACE("a host edit at " + std::to_string(value));
        ASSERT_EQ(target->setParameter("P0", value), AAX_SUCCESS);
        EXPECT_DOUBLE_EQ(coreValue(*target, first), value);
        EXPECT_DOUBLE_EQ(coreValue(*target, partner), value) << "the partner follows a host edit";
    };
    // An ASSERT inside the lambda only leaves the lambda. The wrapper turns such a failure into
    // the end of the test.
    ASSERT_NO_FATAL_FAILURE(hostEditLinks(0.25));

    // A state in which the pair differs, written without the linker.
    auto source = makeLinked();
    ASSERT_TRUE(source && source->ready());
    JOX::IParamContainer& written = *controllerOf(*source).getParamContainer();
    // Written straight into the container, because setParameter goes through the linker: setting
    // P0 to 0.5 that way would have moved the partner to 0.5 as well.
    written.setParameterValue(first, 0.5);
    written.setParameterValue(partner, 0.75);
    const auto chunk = source->saveChunk();
    ASSERT_TRUE(chunk);

    ASSERT_EQ(target->restoreChunk(*chunk), AAX_SUCCESS);
    // Both values have to be checked. If the restore were linked, the value applied last would win
    // and the pair would end equal, at 0.5 or at 0.75, so one of the two checks would still pass.
    EXPECT_DOUBLE_EQ(coreValue(*target, first), 0.5);
    EXPECT_DOUBLE_EQ(coreValue(*target, partner), 0.75) << "the partner did not follow the restore of its pair";
    EXPECT_DOUBLE_EQ(target->parameter("P0"), 0.5);
    EXPECT_DOUBLE_EQ(target->parameter("P0_2"), 0.75);
    // Only the restore is unlinked: edits link again afterwards.
    ASSERT_NO_FATAL_FAILURE(hostEditLinks(1.0));
}
