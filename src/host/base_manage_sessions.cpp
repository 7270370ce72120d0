// The manage application's session side: name and modified state, recent
// sessions, closing, the save confirmation, and the mirror session's
// refresh and GUI settings.
#include <host/base_manage_app.h>

#include <core/file/file_helpers.h>
#include <core/logger/log.h>
#include <os/trash.h>
#include <plugin_model/iparam_container.h>
#include <runtime/iconnection_manager.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>

namespace JOX {

namespace {

/// The plug-in GUI settings a mirror session keeps per unit, in the order of
/// the mirror entry's numbers.
constexpr std::array<std::uint32_t, 6> mirrorGuiParams{133, 138, 139, 140, 141, 142};

// Keeps the session's state in step with the window: whether it differs from its file, what
// closing it clears, and what follows the save question. A mirror session has no file to compare
// with; its GUI settings per unit are read from the plug-in parameters, held in mirrorSettings_
// and saved on closing. refreshMirrorState is the recurring step that adds devices, follows
// pairing and puts those settings back, while update() only raises flags. The pointers returned
// here must keep the order of mirrorGuiParams, since values are matched to parameters by index,
// and they are valid only while the entry lives.
std::array<double*, 6> guiValues(MirrorEntry& entry)
{
    return {&entry.guiScale,        &entry.drawPlot,     &entry.drawEqPlot,
            &entry.pluginTypeValue, &entry.drawPlotMono, &entry.uiMode};
}

/// True for an existing session file: a regular file whose name ends in
/// ".joxp" (any case). The history file may name anything; only these are
/// listed or moved to the trash.
bool isSessionFile(const std::string& path)
{
    constexpr std::string_view suffix = ".joxp";
    // Rejects a path that is nothing but the suffix, and keeps the subtraction below from wrapping
    // on shorter ones.
    if (path.size() <= suffix.size())
        return false;
    const std::string_view ending = std::string_view(path).substr(path.size() - suffix.size());
    const bool named = std::equal(ending.begin(), ending.end(), suffix.begin(), [](char a, char b) {
        // The cast matters because std::tolower is undefined for negative char values, which
        // non-ASCII bytes can be.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    // With an error code the file check reports failure as false instead of throwing, so an
    // unreachable path simply does not count as a session.
    std::error_code error;
    return named && std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string BaseManageApp::getSessionName()
{
    if (mirrorMode_)
        return "Mirror Session";
    const std::string path = session_.getSessionPath();
    if (path.empty())
        return "No Workspace";
    std::string name = fileNameOf(path);
    // Only the last extension goes: "live.v2.joxp" is shown as "live.v2".
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// A closed or mirror session never counts as modified. The device list, selection, flags and
// windows are compared first, and the plug-ins are asked only if all of these match.
bool BaseManageApp::sessionModified(bool compareEveryPlugin)
{
    if (!sessionOpen_ || mirrorMode_)
        return false;
    if (session_.devicesChangedSinceFile() || session_.selectedId != selectedId_ ||
        autoAdd_ != (session_.autoAdd != 0) || autoConnect_ != (session_.autoConnect != 0) ||
        autoShow_ != (session_.autoShow != 0))
        return true;
    if (detachedWindowsDiffer())
        return true;
    IPluginManagerBase* plugins = getPluginManager();
    if (plugins == nullptr)
        return false;
    IConnectionManager* connections = getConnectionManager();
    // The flag picks which of the plug-in manager's two comparisons answers.
    return compareEveryPlugin ? plugins->compareWithSession(connections) : plugins->differsFromSession(connections);
}

bool BaseManageApp::detachedWindowsDiffer()
{
    if (!sessionOpen_)
        return false;
    std::set<std::uint32_t> seen;
    for (const SessionElement& stored : session_.elements()) {
        // The whole unit's window of vendor 1, once per unit.
        if (stored.channel != 249 || stored.vendorId != 1 || !seen.insert(stored.elementId).second)
            continue;
        const std::uint32_t unit = stored.elementId;
        const bool detached = isDetached(unit);
        if (detached != (stored.detached != 0))
            return true;
        int x = 0, y = 0, width = 0, height = 0;
        // Position and size count only when the window is detached both now and in the session,
        // and its rectangle can be read.
        if (detached && getDetachedWindowRect(unit, x, y, width, height) &&
            (x != stored.x || y != stored.y || width != stored.width || height != stored.height))
            return true;
    }
    return false;
}

// Filters on each call and leaves the history itself alone, so an entry whose file is missing for
// a while shows up again once the file is back.
std::vector<std::string> BaseManageApp::getRecentSessions()
{
    std::vector<std::string> kept;
    for (const std::string& path : history_.getEntries())
        if (isSessionFile(path))
            kept.push_back(path);
    return kept;
}

// The open session is refused. A file that is not a session stays on disk and loses only its
// history entry, as does a path that no longer exists. If moving to the trash fails, the entry is
// kept so the user can try again.
void BaseManageApp::deleteSession(const std::string& path)
{
    if (path.empty() || path == session_.getSessionPath())
        return;
    if (fileExists(path) && !isSessionFile(path)) {
        JOX_LOG(LogLevel::Warning, "BaseManageApp: " << path << " is no session file; it is not moved to the trash");
    } else if (fileExists(path) && !vexo::os::moveToTrash(path)) {
        JOX_LOG(LogLevel::Warning, "BaseManageApp: session " << path << " could not be moved to the trash");
        return;
    }
    (void)history_.remove(path);
}

void BaseManageApp::closeSession()
{
    if (!sessionOpen_)
        return;
    closeAllDetachedWindows();
    // Must run before the devices are removed and mirrorMode_ is cleared: storing walks
    // workspaceDevices_, reads the live parameters and does nothing outside mirror mode.
    if (mirrorMode_) {
        storeMirrorGuiState();
        (void)mirrorSettings_.save();
    }
    IPluginManagerBase* plugins = getPluginManager();
    if (plugins != nullptr) {
        plugins->closeEditor();
        plugins->removeAllDevices();
    }
    session_.closeSession();
    sessionOpen_ = false;
    selectedId_ = noDevice;
    workspaceDevices_.clear();
    seenDevices_.clear();
    if (mirrorMode_) {
        dualMonoState_.clear();
        autoLinkedDevices_.clear();
        mirrorMode_ = false;
        if (plugins != nullptr)
            plugins->setMirrorMode(false);
    }
    // The hook and the listener come last, when the selection, device sets and mode already
    // describe a closed session.
    onSessionClosed();
    notifyViewChanged();
}

// Besides the geometry, copies the three switches into the session as 0 or 1, the values
// sessionModified compares them with.
void BaseManageApp::storeSessionGeometry(int x, int y, int width, int height)
{
    session_.setHeaderGeometry(x, y, width, height, selectedId_);
    session_.autoAdd = autoAdd_ ? 1 : 0;
    session_.autoConnect = autoConnect_ ? 1 : 0;
    session_.autoShow = autoShow_ ? 1 : 0;
}

// A session without a stored selection leaves the current one. Only the id is set; no plug-in is
// shown here.
void BaseManageApp::restoreSelectionFromSession()
{
    if (session_.selectedId != noDevice)
        selectedId_ = session_.selectedId;
}

// Saves, then continues exactly as if saving had been declined, so both answers share one path.
void BaseManageApp::onSaveConfirmed()
{
    saveSession();
    onSaveDeclined();
}

void BaseManageApp::onSaveDeclined()
{
    // A waiting close comes before a waiting action. Each flag is cleared before its call, so the
    // same step is not started twice if the call leads back here.
    if (pendingClose_) {
        pendingClose_ = false;
        (void)completeClose(true);
    } else if (pendingAction_) {
        pendingAction_ = false;
        continuePendingAction();
    }
}

// Dropping both flags abandons whatever was waiting for the answer.
void BaseManageApp::onSaveCancelled()
{
    pendingAction_ = false;
    pendingClose_ = false;
}

void BaseManageApp::refreshMirrorState()
{
    if (!sessionOpen_)
        return;
    addConnectedDevices();
    if (mirrorMode_) {
        // Settings are read before the two passes that may switch or relink plug-ins, and written
        // back after them, so they survive the change.
        storeMirrorGuiState();
        syncDualMonoStates();
        autoLinkDualUnits();
        restoreAllMirrorGuiState();
    } else if (topologyChanged_.exchange(false)) {
        syncDualMonoStates();
        autoLinkDualUnits();
    }
}

bool BaseManageApp::setChangeListener(std::function<void()> changed)
{
    changeListener_ = std::move(changed);
    return true;
}

void BaseManageApp::notifyViewChanged()
{
    // Calling an empty std::function throws, and no listener may be set yet.
    if (changeListener_)
        changeListener_();
}

// Only marks that something changed and leaves device work to later steps. Repeated calls leave
// the same flags raised, so a burst of changes adds no extra work here.
void BaseManageApp::update()
{
    (void)unitsChanged_.exchange(true);
    if (!mirrorMode_)
        return;
    JOX_LOG(LogLevel::Info, "Topology change detected, scheduling refresh");
    (void)topologyChanged_.exchange(true);
    (void)devicesChanged_.exchange(true);
}

void BaseManageApp::storeMirrorGuiState()
{
    IPluginManagerBase* plugins = getPluginManager();
    if (!mirrorMode_ || plugins == nullptr)
        return;
    for (const std::uint32_t id : workspaceDevices_) {
        IParamContainer* container = plugins->getParameterAccess(id);
        if (container == nullptr)
            continue;
        // Starts from the stored entry and overwrites the six values through the pointers; the
        // result stays in memory until closeSession saves it.
        MirrorEntry entry = mirrorSettings_.get(id);
        const auto values = guiValues(entry);
        for (std::size_t i = 0; i < mirrorGuiParams.size(); ++i)
            *values[i] = container->getParameterValue(mirrorGuiParams[i]);
        mirrorSettings_.set(id, entry);
    }
}

void BaseManageApp::restoreMirrorGuiState(std::uint32_t id)
{
    IPluginManagerBase* plugins = getPluginManager();
    if (!mirrorMode_ || plugins == nullptr)
        return;
    MirrorEntry entry = mirrorSettings_.get(id);
    // Written as a negation so that NaN is caught as well as a negative number; "guiScale < 0"
    // would let NaN through.
    if (!(entry.guiScale >= 0))
        return; // never stored
    IParamContainer* container = plugins->getParameterAccess(id);
    if (container == nullptr)
        return;
    // The mirror's refresh restores every second: only a setting that
    // differs is set (and told), so a mirror at rest changes and logs nothing.
    const auto values = guiValues(entry);
    bool changed = false;
    for (std::size_t i = 0; i < mirrorGuiParams.size(); ++i) {
        if (container->getParameterValue(mirrorGuiParams[i]) == *values[i])
            continue;
        container->setParameterValue(mirrorGuiParams[i], *values[i]);
        changed = true;
    }
    if (changed)
        JOX_LOG(LogLevel::Info, "Restored mirror GUI settings for device " << id);
}

void BaseManageApp::restoreAllMirrorGuiState()
{
    for (const std::uint32_t id : workspaceDevices_)
        restoreMirrorGuiState(id);
}

} // namespace JOX
