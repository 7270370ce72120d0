// The state chunk of an AAX instance: save, restore, compare, and what the
// adapter settles around a restore (the default chunk, the running
// instance's ids, the re-sync of the host with linking off).
#include <plugin_aax/generic_parameters.h>

#include <plugin_aax/gui_controller.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>

namespace JOX {

namespace {

constexpr int LayoutCount = 6;
constexpr int StereoLayout = 1;
/// Which layouts served their first chunk in this process.
std::array<std::atomic<bool>, LayoutCount> defaultChunkServed{};

constexpr char DefaultName[] = "default";
constexpr std::size_t DefaultNameLength = sizeof(DefaultName) - 1;

/// GUI values a default chunk keeps: sizes as pairs, scale, switches.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> GuiSizePairs{
    {{ParamIds::GuiX, ParamIds::GuiY},
     {ParamIds::GuiXMono, ParamIds::GuiYMono},
     {ParamIds::GuiXClassic, ParamIds::GuiYClassic},
     {ParamIds::GuiXMonoClassic, ParamIds::GuiYMonoClassic}}};
constexpr std::array<std::uint32_t, 3> GuiSwitches{ParamIds::DrawPlot, ParamIds::DrawPlotMono, ParamIds::UiMode};
// Marks a switch as not kept. Zero cannot do this, being the off value of a switch; for sizes and
// the scale zero itself means not kept.
constexpr double NotSaved = -100.0;
/// Connection values a second restore of a default chunk keeps.
constexpr std::array<std::uint32_t, 3> KeptConnection{ParamIds::ConnectionId, ParamIds::ConnectionSlot,
                                                      ParamIds::ConnectionTip};
constexpr std::array<std::uint32_t, 3> KeptStereoConnection{ParamIds::ConnectionIdStereo, ParamIds::ConnectionVirtualId,
                                                            ParamIds::ConnectionSlotStereo};
/// Never compared against the defaults: they follow the running instance.
constexpr std::array<std::uint32_t, 4> InstanceParams{ParamIds::PluginId, ParamIds::ConnectionStatus,
                                                      ParamIds::PluginIdStereo, ParamIds::ConnectionStatusStereo};

bool isInstanceParam(std::uint32_t id)
{
    return std::find(InstanceParams.begin(), InstanceParams.end(), id) != InstanceParams.end();
}

} // namespace

// What a restore carries across loadPreset. The plain map holds plain values, the connection map
// holds values as getParameterValue gives them and is filled only when restoreConnection is set.
struct AAXGenericParameters::SavedRestoreValues {
    bool restoreConnection = false;
    std::map<std::uint32_t, double> plain;
    std::map<std::uint32_t, double> connection;
};

bool AAXGenericParameters::isDefaultChunk(const AAX_SPlugInChunk& chunk)
{
    JOX_LOG(LogLevel::Trace, "JOX::AAXGenericParameters::GetDefaultChunkFlagValue");
    // The mark is the name alone and not the contents, which is why SetChunk runs checkDefaults on
    // a chunk that carries it.
    return std::memcmp(chunk.fName, DefaultName, DefaultNameLength) == 0;
}

void AAXGenericParameters::resetDefaultChunksServed()
{
    for (auto& served : defaultChunkServed)
        served.store(false);
}

AAX::Result AAXGenericParameters::GetChunkIDFromIndex(std::int32_t index, AAX::CTypeID* chunkId) const
{
    if (chunkId == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (index != 0) {
        *chunkId = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *chunkId = AAXChunkId;
    return AAX_SUCCESS;
}

AAX::Result AAXGenericParameters::GetChunkSize(AAX::CTypeID chunkId, std::uint32_t* size)
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (chunkId != AAXChunkId) {
        JOX_LOG(LogLevel::Error, "ChunkID: " << chunkId << "NOT KNOWN!");
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    IParamContainer* container = delegate_ != nullptr ? delegate_->getParamContainer() : nullptr;
    *size = container != nullptr ? presetManager_.chunkSize(container) : 0;
    // GetChunk uses this size for clearing, for fSize and for the save, so the host has to ask for
    // the size before it asks for the chunk.
    lastChunkSize_ = *size;
    return AAX_SUCCESS;
}

AAX::Result AAXGenericParameters::GetChunk(AAX::CTypeID chunkId, AAX_SPlugInChunk* chunk)
{
    if (chunkId != AAXChunkId)
        return AAX_ERROR_INVALID_CHUNK_ID;
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::GetChunk", LogLevel::Info);
    IParamContainer* container = delegate_ != nullptr ? delegate_->getParamContainer() : nullptr;
    if (container == nullptr)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    // A layout outside 0 to 5 would index past defaultChunkServed. The state is still saved then,
    // only without the default name.
    if (layout_ < 0 || layout_ >= LayoutCount) {
        JOX_LOG(LogLevel::Error, "Wrong plugin MODE SET!");
    } else {
        // The live state is what is saved; it is named the default only
        // while it still is (a project restored and saved keeps its values):
        // the layout's first chunk in the process, and the chunk of an
        // instance whose last restore was a default chunk.
        const bool first = !defaultChunkServed[static_cast<std::size_t>(layout_)].exchange(true);
        // The layout's first turn is spent even if the state differs here; a later chunk then
        // needs restoredDefault_ to be named the default.
        if ((first || restoredDefault_) && defaultSnapshot_ != nullptr && container->compare(defaultSnapshot_.get())) {
            JOX_LOG(LogLevel::Info, "Setting default CHUNK for plugin mode: " << layout_);
            std::memcpy(chunk->fName, DefaultName, DefaultNameLength);
        }
    }
    std::memset(chunk->fData, 0, lastChunkSize_);
    chunk->fSize = static_cast<std::int32_t>(lastChunkSize_);
    // Makes CompareActiveChunk load its scratch copy afresh.
    chunkTouched_.exchange(true);
    // Bounded by the host's chunk: the size it asked for last.
    return presetManager_.savePreset(chunk, container, lastChunkSize_);
}

// Reads what must survive the load, so it has to run before loadPreset overwrites the container.
// For a default chunk the live GUI values are taken: a GuiX of 900 is kept as 900 and written back
// later. For another chunk the entries become 0.0 or NotSaved, which tells restoreKeptValues to
// leave what the chunk loaded.
AAXGenericParameters::SavedRestoreValues AAXGenericParameters::saveRestoreValues(IParamContainer& container,
                                                                                 bool defaultChunk)
{
    SavedRestoreValues saved;
    for (const auto& [x, y] : GuiSizePairs) {
        saved.plain[x] = defaultChunk ? container.getPlainValue(x) : 0.0;
        saved.plain[y] = defaultChunk ? container.getPlainValue(y) : 0.0;
    }
    saved.plain[ParamIds::GuiScale] = defaultChunk ? container.getPlainValue(ParamIds::GuiScale) : 0.0;
    for (const std::uint32_t id : GuiSwitches)
        saved.plain[id] = defaultChunk ? container.getPlainValue(id) : NotSaved;
    saved.plain[ParamIds::DrawEqPlot] = defaultChunk ? container.getPlainValue(ParamIds::DrawEqPlot) : NotSaved;
    // The first restore takes the connection from the chunk; after that a default chunk leaves the
    // live connection in place.
    if (defaultChunk && firstRestoreDone_) {
        JOX_LOG(LogLevel::Info, "-------------Set CHUNK - default preset READ---------------");
        saved.restoreConnection = true;
        // The list has to cover each id in KeptConnection and KeptStereoConnection: they are read
        // back with at(), which throws std::out_of_range for a missing one.
        for (const std::uint32_t id : {101u, 108u, 102u, 109u, 119u, 120u})
            saved.connection[id] = container.getParameterValue(id);
    }
    return saved;
}

// Returns true when the loaded state differs from the defaults. defaultSnapshot_ must not be null
// here, which SetChunk checks first.
bool AAXGenericParameters::checkDefaults(IParamContainer& container)
{
    bool differs = false;
    for (const auto& description : container.getParameterConfigs()) {
        const auto id = static_cast<std::uint32_t>(description.getId());
        if (isInstanceParam(id) || description.getDefaultOnPresetChange() || description.getIgnoreOnPresetChange())
            continue;
        const double live = container.getParameterValue(id);
        const double expected = defaultSnapshot_->getParameterValue(id);
        // The compare is made in plain units, so two normalized values that convert to the same
        // plain value count as equal. The loop goes on after a difference so that each one is
        // logged.
        const double livePlain = normalizedToPlain(description, live, false, false);
        const double expectedPlain = normalizedToPlain(description, expected, false, false);
        if (livePlain == expectedPlain)
            continue;
        JOX_LOG(LogLevel::Warning, "Default setup, but parameters are different: "
                                       << id << ", value: " << live << ", expected: " << expected
                                       << " valueHuman: " << livePlain << ", valueHumanExpected: " << expectedPlain);
        differs = true;
    }
    return differs;
}

// Writes the kept values over the loaded ones. Entries are looked up with at(), so saved has to
// come from saveRestoreValues, which fills the plain map in full, with markers for what is not
// kept.
void AAXGenericParameters::restoreKeptValues(IParamContainer& container, const SavedRestoreValues& saved)
{
    if (saved.restoreConnection)
        for (const std::uint32_t id : KeptConnection)
            container.setParameterValue(id, saved.connection.at(id));
    for (const auto& [x, y] : GuiSizePairs) {
        const double width = saved.plain.at(x);
        const double height = saved.plain.at(y);
        // A size goes back only as a whole pair: 900 by 0 leaves both loaded values in place, so a
        // kept width is not mixed with a loaded height.
        if (width != 0.0 && height != 0.0) {
            (void)container.setPlainValue(x, width);
            (void)container.setPlainValue(y, height);
        }
    }
    if (const double scale = saved.plain.at(ParamIds::GuiScale); scale != 0.0)
        (void)container.setPlainValue(ParamIds::GuiScale, scale);
    for (const std::uint32_t id : GuiSwitches)
        if (const double value = saved.plain.at(id); value != NotSaved)
            (void)container.setPlainValue(id, value == 1.0 ? 1.0 : 0.0);
    // Unlike the switches above, this value is written in either case, kept or loaded. Anything
    // above zero counts as on, so 0.4 becomes 1.0 here, while a kept switch of 0.4 becomes 0.0.
    double drawEq = saved.plain.at(ParamIds::DrawEqPlot);
    if (drawEq == NotSaved)
        drawEq = container.getPlainValue(ParamIds::DrawEqPlot);
    (void)container.setPlainValue(ParamIds::DrawEqPlot, drawEq > 0.0 ? 1.0 : 0.0);
}

// The chunk brings the ids of the instance that was saved, so the ids of the running masters are
// written over them. delegate_ must be set; SetChunk has got its container from it by then.
void AAXGenericParameters::restoreInstanceIds(IParamContainer& container, const SavedRestoreValues& saved)
{
    if (IConnectPluginMaster* first = delegate_->getPluginMaster(0))
        (void)container.setPlainValue(ParamIds::PluginId, static_cast<double>(first->getId()));
    IConnectPluginMaster* second = delegate_->getPluginMaster(1);
    // Only the stereo layout without multichannel_ takes a second id; otherwise the stereo id and
    // connection stay as loaded.
    if (layout_ != StereoLayout || multichannel_ || second == nullptr)
        return;
    (void)container.setPlainValue(ParamIds::PluginIdStereo, static_cast<double>(second->getId()));
    if (saved.restoreConnection)
        for (const std::uint32_t id : KeptStereoConnection)
            container.setParameterValue(id, saved.connection.at(id));
}

// The order matters: live values are saved, the chunk is loaded and checked, and kept values and
// instance ids go back before the delegate and the host are told, so that both get the final
// state.
AAX::Result AAXGenericParameters::SetChunk(AAX::CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    JOX_LOG(LogLevel::Info, "JOX::AAXGenericParameters::SetChunk");
    IParamContainer* container = delegate_ != nullptr ? delegate_->getParamContainer() : nullptr;
    if (container == nullptr)
        return AAX_SUCCESS;
    if (chunkId != AAXChunkId)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    chunkTouched_.exchange(true);
    const bool defaultChunk = isDefaultChunk(*chunk);
    SavedRestoreValues saved = saveRestoreValues(*container, defaultChunk);
    const AAX::Result result = presetManager_.loadPreset(chunk, container);
    // After a failed load the flag still describes the last restore that worked.
    if (result == AAX_SUCCESS)
        restoredDefault_ = defaultChunk;
    // Checked before the kept values go back, so that what the chunk itself loaded is compared
    // with the defaults.
    if (result == AAX_SUCCESS && defaultChunk && defaultSnapshot_ != nullptr && checkDefaults(*container)) {
        restoredDefault_ = false;
        JOX_LOG(LogLevel::Error, "Pro tools marked this CHUNK as default, but it isn't! It contains recall values. "
                                 "Marking as modified.");
        // The connection values from the chunk stand in this case; the kept GUI values still go
        // back.
        saved.restoreConnection = false;
        JOX_LOG(LogLevel::Info, "Set as modified:  " << effectKey_);
        delegate_->markAsModified();
    }
    if (result != AAX_SUCCESS)
        return result;
    restoreKeptValues(*container, saved);
    restoreInstanceIds(*container, saved);
    if (!defaultChunk) {
        JOX_LOG(LogLevel::Info, "Set as modified:  " << effectKey_);
        delegate_->markAsModified();
    }
    delegate_->sendPresetState();
    JOX_LOG(LogLevel::Info, "Starting to change parameter with linking disabled.");
    // Linking is off only while the loaded state is applied, so that a restore is not handled as
    // parameter moves to be linked.
    delegate_->setParamLinkingEnabled(false);
    (void)AAXPresetManager::applyLoadedState(this, container, delegate_);
    delegate_->setParamLinkingEnabled(true);
    // Set last, since saveRestoreValues above must still see whether an earlier restore went
    // through.
    firstRestoreDone_ = true;
    return result;
}

// Loads the chunk into a scratch container and compares that with the live one, so the live state
// is not touched. Where no compare is possible the call still returns success, with *equal left
// false.
AAX::Result AAXGenericParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal)
{
    if (equal == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *equal = false;
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::CompareActiveChunk", LogLevel::Debug);
    IParamContainer* container = delegate_ != nullptr ? delegate_->getParamContainer() : nullptr;
    if (container == nullptr || chunk == nullptr)
        return AAX_SUCCESS;
    try {
        if (chunkTouched_.load() || scratch_ == nullptr) {
            scratch_ = newScratchContainer();
            if (scratch_ == nullptr || presetManager_.loadPreset(chunk, scratch_.get()) != AAX_SUCCESS) {
                // A scratch container that failed to load is dropped, so the next call starts with
                // a new one.
                scratch_.reset();
                return AAX_SUCCESS;
            }
        }
        *equal = scratch_->compare(container);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Some of major services are not found! " << e.what());
    }
    return AAX_SUCCESS;
}

} // namespace JOX
