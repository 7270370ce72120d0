#pragma once

#include <plugin_model/param_change_bean.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace JOX {

class IConnectPluginExecutor;
class INotifyManager;
class IParamContainer;
class IPresetHolder;
class PresetsManager;

/// Replaces every '.' of a preset name or category with '-'.
void sanitizePresetName(std::string& text);

/// The common base of the master entry (controller) and the servant entry
/// (processor): the road of one parameter change to the unit. Containers and
/// executors are borrowed for one call. Never holds the container's state
/// lock across a call to the unit.
class ConnectPluginEntry {
public:
    virtual ~ConnectPluginEntry() = default;

    /// When the unit value of a unit parameter changed and `send` is set,
    /// hands the record to the executor once per virtual channel that must
    /// receive it (only while `forwardsParamChanges`). The unit value is
    /// recorded when every executor took the record, or when nothing was to
    /// be sent; a refused change stays unrecorded and is kept for
    /// `takeRefusedParams`. True when the unit value changed, sent or not.
    bool processParamChange(std::uint32_t id, double value, IConnectPluginExecutor* executor,
                            IParamContainer* container, std::uint8_t vidBase, std::uint8_t channelCount, bool send);
    /// The same for a stereo instance that drives two executors (vid 250).
    bool processParamChangeStereo(std::uint32_t id, double value, IConnectPluginExecutor* left,
                                  IConnectPluginExecutor* right, IParamContainer* container, bool send);
    /// One record to one executor; false when it was not sent. The first
    /// refusal after a write that went through is logged, the rest are not.
    [[nodiscard]] bool pushParam(const ParamChangeBean& record, IConnectPluginExecutor* executor, std::uint8_t vid);
    /// The parameter ids whose change `executor` refused since the last call
    /// (each once, oldest first), removed from the list: the caller sends
    /// them again once that executor's link is up. Any thread.
    std::vector<std::uint32_t> takeRefusedParams(const IConnectPluginExecutor* executor);

    // Commands and preset actions (UI thread; presets manager, notify manager
    // and preset holder may be null) -----------------------------------------

    /// Carries out a command parameter (1000..1999; all but the menu 1010 act
    /// only above 0.9 in single precision). Returns the ids whose values
    /// changed; sets `refreshAll` when every channel must be refreshed and
    /// clears `keepValue` when the command consumed the value. May block in
    /// the save-as dialog.
    std::vector<std::uint32_t> processConfigurationChange(std::uint32_t id, double value, IParamContainer* container,
                                                          PresetsManager* presets, INotifyManager* notify,
                                                          bool& refreshAll, bool& keepValue, IPresetHolder* holder,
                                                          std::map<std::uint32_t, std::string>& channelNames);
    void saveCurrentPreset(IParamContainer* container, PresetsManager* presets, INotifyManager* notify);
    /// The save-as (info false) or preset info (info true) dialog.
    void savePresetAsDialog(IParamContainer* container, PresetsManager* presets, INotifyManager* notify, bool info);
    /// The presets manager's save result code (3 without a manager).
    int savePreset(IParamContainer* container, PresetsManager* presets, INotifyManager* notify, std::string name,
                   std::string category, const std::string& author, const std::string& notes);
    void loadPreset(const std::string& name, const std::string& category, IParamContainer* container,
                    PresetsManager* presets, INotifyManager* notify, std::vector<std::uint32_t>& changed,
                    std::map<std::uint32_t, std::string>& channelNames);
    /// Preset name, modified mark and save availability.
    void sendPresetState(IParamContainer* container, PresetsManager* presets, INotifyManager* notify);
    static void sendPresetName(INotifyManager* notify, const std::string& name, bool modified);
    /// Reports undo and redo availability when it changed (or `force`), then
    /// the preset state.
    void updateUndoRedoState(IParamContainer* container, PresetsManager* presets, INotifyManager* notify, bool force);

protected:
    /// Whether parameter changes go on to the unit; this entry always sends.
    virtual bool forwardsParamChanges() const { return true; }
    /// Passes on an executor's answer for `record`, logging the first refusal
    /// after a write that went through (see `pushParam`).
    bool noteSendResult(bool sent, const ParamChangeBean& record, std::uint8_t vid);
    /// Keeps `id` for `takeRefusedParams` of `executor`.
    void noteRefused(const IConnectPluginExecutor* executor, std::uint32_t id);

    bool lastRedoAvailable = false;
    bool lastUndoAvailable = false;

private:
    /// Changes held back by a refusal, per executor. Host changes and link
    /// reports come from different threads; only a refusal and the take
    /// lock, never a change that went through.
    std::mutex refusedMutex_;
    std::vector<std::pair<const IConnectPluginExecutor*, std::uint32_t>> refused_;
    std::atomic<bool> refusalLogged_{false};
};

} // namespace JOX
