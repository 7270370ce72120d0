// Command parameters and preset actions of a plug-in instance.
#include <plugin_link/connect_plugin_entry.h>

#include "link_values_p.h"

#include <plugin_link/ipreset_holder.h>
#include <plugin_link/link_notifications.h>
#include <plugin_link/preset_dialog.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_ids.h>
#include <plugin_presets/preset_parser.h>
#include <plugin_presets/preset_save_as_result.h>
#include <plugin_presets/presets_manager.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace JOX {
namespace {

namespace Cmd {
using ParamIds::CopyPreset, ParamIds::Menu, ParamIds::PastePreset, ParamIds::PresetInfo, ParamIds::PresetNext,
    ParamIds::PresetPrevious, ParamIds::PresetSave, ParamIds::PresetSaveAs, ParamIds::Redo, ParamIds::Undo;
constexpr std::uint32_t CopyFirstToSecond = 1012;
constexpr std::uint32_t CopySecondToFirst = 1013;
constexpr std::uint32_t BankPrevious = ParamIds::ConfigBankPrevious;
constexpr std::uint32_t BankNext = ParamIds::ConfigBankNext;
} // namespace Cmd

namespace Notify {
constexpr std::uint32_t UndoAvailable = 1000;
constexpr std::uint32_t RedoAvailable = 1001;
constexpr std::uint32_t PasteAvailable = 1015;
// This id carries two kinds of notification: the text from sendPresetName and the can-save flag
// from sendPresetState.
constexpr std::uint32_t PresetName = 1019;
constexpr std::uint32_t PresetNamed = 1021;
} // namespace Notify

constexpr std::uint32_t inputMetersParam = ParamIds::MetersIn;
constexpr std::uint32_t outputMetersParam = ParamIds::MetersOut;
constexpr std::uint32_t bankParam = ParamIds::ConfigBank;
constexpr std::uint32_t editorScaleParam = ParamIds::GuiScale;

constexpr const char* noParamGui = "GUI MANAGER isn't active, can't inform about param change. ";
constexpr const char* noPresetGui = "GUI MANAGER isn't active, can't inform about preset change.";

// Null until setPresetSaveAsDialog installs a function; being atomic, it may be set and read on
// different threads.
std::atomic<PresetSaveAsDialogFn> installedDialog{nullptr};

void notifyFlag(INotifyManager* notify, std::uint32_t id, bool flag)
{
    if (notify == nullptr) {
        JOX_LOG(LogLevel::Debug, noParamGui);
        return;
    }
    // The object lives only until this function returns, so a receiver that needs it later has to
    // copy what it needs.
    ConfigChangeGUI notif(0, flag);
    notify->notify(id, &notif);
}

void currentPreset(const IParamContainer& container, std::string& name, std::string& category)
{
    container.getCurrentPresetInfo(container.getCurrentConfig(), name, category);
}

std::string textOr(const std::optional<std::string>& text) { return text.value_or(std::string{}); }

/// What a command changed, filled in as it runs.
struct CommandOutcome {
    // These refer to the result list and the output arguments of processConfigurationChange, so a
    // write through them is visible to that method at once. The struct must not outlive the call.
    std::vector<std::uint32_t>& changed;
    bool& refreshAll;
    bool& keepValue;
};

void copyChannels(IParamContainer& container, std::uint32_t from, std::uint32_t to, CommandOutcome& out)
{
    out.changed = container.copyChannels(container.getCurrentConfig(), from, to, true);
    // refreshAll is only ever raised here, so an earlier request for a refresh survives a copy
    // that changed nothing.
    out.refreshAll = out.refreshAll || !out.changed.empty();
    out.keepValue = false;
}

/// The item of the menu command's value: the unrounded plain value
/// truncated (15.7 is item 15); -1 for none.
int menuItemOf(const IParamContainer& container, std::uint32_t id, double value)
{
    DefaultParameterConfig d;
    if (!container.getParameterConfig(id, d))
        return -1;
    // Maps the normalized value onto the parameter's range: with 0 to 21, a value of 0.5 gives
    // 10.5 and so item 10.
    const double plain = d.getMin() + (d.getMax() - d.getMin()) * value;
    // Infinite, NaN and very large values are turned away first, because casting them to int would
    // be undefined.
    return std::isfinite(plain) && std::abs(plain) < 1e6 ? static_cast<int>(plain) : -1;
}

void runMenuItem(int item, IParamContainer& container, IPresetHolder& holder, CommandOutcome& out)
{
    // An item without a case leaves the outcome untouched, so keepValue stays true and no ids are
    // reported.
    switch (item) {
    case 0:
        (void)holder.storePreset(container);
        out.keepValue = false;
        break;
    case 1:
        out.changed = holder.applyPreset(container);
        // Applying a preset asks for a full refresh even if it reports no changed ids, whereas the
        // channel copies and the reset ask for one only when something changed.
        out.refreshAll = true;
        out.keepValue = false;
        break;
    case 5:
    case 21: copyChannels(container, 0, 1, out); break;
    case 6:
    case 22: copyChannels(container, 1, 0, out); break;
    // Reports no change and only clears keepValue.
    case 7: out.keepValue = false; break;
    case 8:
        out.changed = container.resetParameters();
        out.refreshAll = out.refreshAll || !out.changed.empty();
        out.keepValue = false;
        break;
    case 9:
        // A failed save is logged and nothing more: keepValue is cleared either way, and the
        // result list stays empty.
        if (!container.saveGuiPreferences())
            JOX_LOG(LogLevel::Error, "Editor preferences could not be saved.");
        out.keepValue = false;
        break;
    case 10:
        if (!container.clearGuiPreferences())
            JOX_LOG(LogLevel::Error, "Editor preferences could not be cleared.");
        out.keepValue = false;
        break;
    case 11:
    case 12: {
        const std::uint32_t meters = item == 11 ? inputMetersParam : outputMetersParam;
        // Any non-zero value counts as on, so 0 becomes 1 and everything else becomes 0. keepValue
        // is left as it was.
        container.setParameterValue(meters, container.getParameterValue(meters) == 0.0 ? 1.0 : 0.0);
        out.changed = {meters};
        break;
    }
    // Six scale steps of a quarter each: item 14 gives 0.75, item 15 gives 1.0 and item 19 gives
    // 2.0. A new step must stay in sequence, as the value is computed from the item number.
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        (void)container.setPlainValue(editorScaleParam, 0.75 + 0.25 * (item - 14));
        out.changed = {editorScaleParam};
        out.keepValue = false;
        break;
    default: break; // memory writes (2 to 4) are the master entry's
    }
}

void stepConfigBank(IParamContainer& container, bool next, CommandOutcome& out)
{
    const std::uint8_t bank = container.getCurrentBank();
    // Steps do not wrap. Going back from bank 0 selects bank 0 again, and going forward from the
    // last bank selects nothing. The sum bank + 1U is wider than eight bits, so bank 255 does not
    // turn into 0 in the comparison.
    if (!next)
        out.changed = container.selectConfigBank(bank == 0 ? 0 : static_cast<std::uint8_t>(bank - 1));
    else if (bank + 1U < container.getBankCount())
        out.changed = container.selectConfigBank(static_cast<std::uint8_t>(bank + 1));
    // The bank parameter is put in front of whatever the selection changed, and it is reported
    // even when the bank stayed where it was.
    out.changed.insert(out.changed.begin(), bankParam);
    out.keepValue = false;
}

} // namespace

// Each full stop becomes a hyphen, so "Mix 1.5" turns into "Mix 1-5". The save paths apply this to
// names and categories alike, which keeps what is written and what is shown the same.
void sanitizePresetName(std::string& text) { std::replace(text.begin(), text.end(), '.', '-'); }

void setPresetSaveAsDialog(PresetSaveAsDialogFn dialog) { installedDialog.store(dialog); }

std::shared_ptr<PresetSaveAsResult> openPresetSaveAsDialog(const char* name, const char* category,
                                                           const char* pluginFolder, bool info)
{
    // Loaded once, so the null check and the call use the same function even if another one is
    // installed in between.
    const PresetSaveAsDialogFn dialog = installedDialog.load();
    if (dialog == nullptr) {
        JOX_LOG(LogLevel::Warning, "No preset dialog installed, save-as cancelled.");
        return nullptr;
    }
    return dialog(name, category, pluginFolder, info, nullptr);
}

// Runs the command behind a parameter and returns the ids it changed. refreshAll is only ever
// raised, so the caller must initialise it, while keepValue is set to true first and cleared by
// some of the commands. A null container or an id that is no command gives an empty list.
std::vector<std::uint32_t> ConnectPluginEntry::processConfigurationChange(
    std::uint32_t id, double value, IParamContainer* container, PresetsManager* presets, INotifyManager* notify,
    bool& refreshAll, bool& keepValue, IPresetHolder* holder, std::map<std::uint32_t, std::string>& channelNames)
{
    JOX_TRACE_SCOPE("processConfigurationChange", LogLevel::Info);
    keepValue = true;
    std::vector<std::uint32_t> result;
    if (container == nullptr || !container->isCommandParameter(id))
        return result;
    JOX_LOG(LogLevel::Info, "Configuration change: " << id);
    // Commands are buttons: they act once the host's float value passes 0.9.
    if (id != Cmd::Menu && !(value > static_cast<double>(0.9f)))
        return result;

    CommandOutcome out{result, refreshAll, keepValue};
    switch (id) {
    case Cmd::Undo:
    case Cmd::Redo:
        result = id == Cmd::Undo ? container->undo() : container->redo();
        // Without a manager the call is skipped, so the remembered undo and redo states do not
        // move on without anyone being told.
        if (notify != nullptr)
            updateUndoRedoState(container, presets, notify, false);
        break;
    case Cmd::Menu:
        // The menu's value picks an item, which is why it is exempt from the 0.9 threshold.
        // Without a holder no item runs, not even one that has no use for it.
        if (const int item = menuItemOf(*container, id, value); item != -1 && holder != nullptr)
            runMenuItem(item, *container, *holder, out);
        break;
    case Cmd::CopyFirstToSecond: copyChannels(*container, 0, 1, out); break;
    case Cmd::CopySecondToFirst: copyChannels(*container, 1, 0, out); break;
    case Cmd::CopyPreset:
        if (holder == nullptr)
            break;
        (void)holder->storePreset(*container);
        notifyFlag(notify, Notify::PasteAvailable, true);
        keepValue = false;
        break;
    case Cmd::PastePreset:
        if (holder == nullptr)
            break;
        result = holder->applyPreset(*container);
        refreshAll = true;
        keepValue = false;
        break;
    case Cmd::PresetPrevious:
    case Cmd::PresetNext: {
        if (presets == nullptr)
            break;
        std::string name, category, foundName, foundCategory;
        currentPreset(*container, name, category);
        // With no neighbouring preset the command ends here, with an empty result and keepValue
        // still true.
        if (!presets->getAdjacentPreset(id == Cmd::PresetNext, name, category, foundName, foundCategory))
            break;
        loadPreset(foundName, foundCategory, container, presets, notify, result, channelNames);
        // loadPreset has filled result through its reference, so this asks for a refresh only if
        // the load reported changed ids.
        refreshAll = refreshAll || !result.empty();
        keepValue = false;
        break;
    }
    // This and the two dialog commands report no changed ids and leave keepValue true; what they
    // did reaches the editor through notifications.
    case Cmd::PresetSave: saveCurrentPreset(container, presets, notify); break;
    case Cmd::PresetSaveAs: savePresetAsDialog(container, presets, notify, false); break;
    case Cmd::PresetInfo: savePresetAsDialog(container, presets, notify, true); break;
    case Cmd::BankPrevious:
    case Cmd::BankNext: stepConfigBank(*container, id == Cmd::BankNext, out); break;
    default: break;
    }
    return result;
}

void ConnectPluginEntry::saveCurrentPreset(IParamContainer* container, PresetsManager* presets, INotifyManager* notify)
{
    if (container == nullptr || presets == nullptr)
        return;
    std::string name, category;
    currentPreset(*container, name, category);
    // The state is sent again only after a successful write, so a failed save does not announce
    // the preset as unmodified.
    if (presets->saveOrCreate(name, category, *container) == PresetsManager::Saved)
        sendPresetState(container, presets, notify);
}

void ConnectPluginEntry::savePresetAsDialog(IParamContainer* container, PresetsManager* presets,
                                            INotifyManager* notify, bool info)
{
    if (container == nullptr || presets == nullptr)
        return;
    std::string name, category;
    currentPreset(*container, name, category);
    auto chosen = openPresetSaveAsDialog(name.c_str(), category.c_str(), presets->pluginFolder().c_str(), info);
    // A null result covers both a missing dialog function and a dialog that returned nothing; in
    // either case nothing is written or announced.
    if (!chosen)
        return;
    // The edits below go into a copy, so the object the dialog returned keeps its own texts.
    auto result = std::make_shared<PresetSaveAsResult>(*chosen);
    // A text the dialog left unset becomes an empty string, here and for author and notes.
    std::string newName = textOr(result->name);
    std::string newCategory = textOr(result->category);
    sanitizePresetName(newName);
    sanitizePresetName(newCategory);
    result->name = newName;
    result->category = newCategory;
    int code = PresetsManager::NotWritten;
    // The info route hands over the old name and category together with the edited copy, so the
    // manager knows which preset the texts belong to. The other route passes only the new texts.
    if (info) {
        // The manager takes line breaks and ':' out of the dialog's texts.
        code = presets->saveAsFromDialog(name, category, result, *container) ? PresetsManager::Saved
                                                                             : PresetsManager::NotWritten;
        // The same cleaning is repeated on the local names, so the text shown and the one kept in
        // the container match what the manager used.
        newName = PresetParser::sanitizeDialogText(newName);
        newCategory = PresetParser::sanitizeDialogText(newCategory);
    } else {
        code = presets->savePreset(newName, newCategory, textOr(result->author), textOr(result->notes), *container);
    }
    // On failure the container keeps its former preset name and the editor hears nothing.
    if (code != PresetsManager::Saved)
        return;
    sendPresetName(notify, newName, false);
    container->setCurrentPresetInfo(container->getCurrentConfig(), newName, newCategory);
}

int ConnectPluginEntry::savePreset(IParamContainer* container, PresetsManager* presets, INotifyManager* notify,
                                   std::string name, std::string category, const std::string& author,
                                   const std::string& notes)
{
    if (container == nullptr || presets == nullptr)
        return PresetsManager::NotWritten;
    // name and category are passed by value because they are changed in place; the caller's
    // strings stay as they were.
    sanitizePresetName(name);
    sanitizePresetName(category);
    const int code = presets->savePreset(name, category, author, notes, *container);
    // The new name is announced and recorded only after a successful write. The code goes back in
    // either case, so the caller can tell why a save failed.
    if (code == PresetsManager::Saved) {
        sendPresetName(notify, name, false);
        container->setCurrentPresetInfo(container->getCurrentConfig(), name, category);
    }
    return code;
}

void ConnectPluginEntry::loadPreset(const std::string& name, const std::string& category, IParamContainer* container,
                                    PresetsManager* presets, INotifyManager* notify,
                                    std::vector<std::uint32_t>& changed,
                                    std::map<std::uint32_t, std::string>& channelNames)
{
    if (container == nullptr || presets == nullptr)
        return;
    // If loading fails, neither a name nor an undo state is sent.
    if (!presets->loadPreset(name, category, *container, changed, channelNames))
        return;
    sendPresetName(notify, name, false);
    // This ends in sendPresetState, which sends the container's preset name once more, now with
    // the modified mark worked out from the loaded values.
    updateUndoRedoState(container, presets, notify, false);
}

void ConnectPluginEntry::sendPresetState(IParamContainer* container, PresetsManager* presets, INotifyManager* notify)
{
    if (container == nullptr || presets == nullptr)
        return;
    std::string name, category;
    currentPreset(*container, name, category);
    const bool modified = presets->isCurrentModified(*container);
    sendPresetName(notify, name, modified);
    // Saving in place is offered only for a changed preset that has a name and is not a factory
    // one.
    const bool canSave = modified && !name.empty() && !presets->isFactoryPreset(name, category);
    notifyFlag(notify, Notify::PresetName, canSave);
}

void ConnectPluginEntry::sendPresetName(INotifyManager* notify, const std::string& name, bool modified)
{
    const bool named = !name.empty();
    // An empty name is shown as "Default", yet the PresetNamed flag at the end still goes out as
    // false, so the two cases can be told apart.
    std::string text = named ? name : "Default";
    int number = 1;
    // A modified preset "Bass" goes out as "Bass *" with number 3, an unmodified one as "Bass"
    // with number 1.
    if (modified) {
        text += " *";
        number = 3;
    }
    if (notify == nullptr) {
        JOX_LOG(LogLevel::Debug, noPresetGui);
    } else {
        TextNotif notif(number, text);
        notify->notify(Notify::PresetName, &notif);
    }
    notifyFlag(notify, Notify::PresetNamed, named);
}

void ConnectPluginEntry::updateUndoRedoState(IParamContainer* container, PresetsManager* presets,
                                             INotifyManager* notify, bool force)
{
    if (container == nullptr)
        return;
    const bool redo = container->canRedo();
    // The flag is sent only when it differs from the last one sent, or when force is set, for
    // example to fill in an editor that has seen none yet.
    if (redo != lastRedoAvailable || force) {
        notifyFlag(notify, Notify::RedoAvailable, redo);
        lastRedoAvailable = redo;
    }
    const bool undo = container->canUndo();
    if (undo != lastUndoAvailable || force) {
        notifyFlag(notify, Notify::UndoAvailable, undo);
        lastUndoAvailable = undo;
    }
    // Sent on every call, because an undo can change whether the preset counts as modified while
    // both flags above stay the same.
    sendPresetState(container, presets, notify);
}

} // namespace JOX
