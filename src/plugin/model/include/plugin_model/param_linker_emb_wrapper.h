#pragma once

#include <plugin_model/iparam_linker.h>
#include <plugin_model/link_target.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace JOX {

namespace detail {
struct LinkEngine;
class ChangeSink;
}

/// The parameter linker of multichannel plug-ins. Static links come from
/// parameters of the channels themselves: pair link modes (stereo = 3),
/// quads of four channels, numbered groups; besides them a short list of
/// always-linked parameters (two-channel units) and parameters that unit mode
/// 2 links. On top of that, channels selected by the user follow each other
/// while one of them is edited (absolutely or relatively, as the product's
/// link kind says).
///
/// The values of linked channels are computed by the product's callbacks, so
/// each product decides what links and how. The controller binds
/// `onChannelUnlinked` to hear about pairs that a change breaks up, and may
/// inject the clock of the selection's echo suppression.
///
/// Every form that lists changes comes twice: into a std::map, and into a
/// caller-owned `LinkedChanges`, which does not allocate once it has the room
/// (the form for the path of a host's parameter change). Both list the same
/// changes with the same result.
///
/// Threading: no lock; one thread at a time drives the linker. Callbacks run
/// synchronously on that thread.
class ParamLinkerEmbWrapper : public IParamLinker {
public:
    /// Computes the unit values of every target of a linked change into the
    /// request's targets; false means the parameter does not link.
    using ComputeLinkedValues = std::function<bool(const LinkedValuesRequest& request)>;
    /// Whether a parameter takes part in group and selection links and how:
    /// kind 1 relative, kind 3 absolute.
    using GetLinkKind = std::function<bool(std::uint8_t local, std::uint32_t& kind)>;
    /// Maps the link-mode parameter's unit value to a link mode.
    using MapLinkMode = std::function<std::uint8_t(std::uint16_t value)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::uint8_t NoParam = 255;
    /// Whether a change follows group links; the linker skips them itself
    /// when a new stereo pair takes the values of the edited channel along.
    enum class GroupLinks : std::uint8_t { Follow, Skip };
    /// A write by the selection is treated as its own echo for this long.
    static constexpr std::chrono::milliseconds EchoWindow{500};

    /// `channelStride` is the container's id distance between channels;
    /// `linkModeParam`, `quadParam` and `groupParam` are local numbers (255 =
    /// none); `paramCount` bounds the per-parameter linkable flags.
    ParamLinkerEmbWrapper(std::int32_t channelStride, std::uint8_t channelCount, std::uint8_t linkModeParam,
                          std::uint8_t quadParam, std::uint8_t groupParam, std::uint8_t groupCount,
                          std::uint16_t paramCount, ComputeLinkedValues computeLinkedValues, GetLinkKind getLinkKind);
    ~ParamLinkerEmbWrapper() override;

    ParamLinkerEmbWrapper(const ParamLinkerEmbWrapper&) = delete;
    ParamLinkerEmbWrapper& operator=(const ParamLinkerEmbWrapper&) = delete;

    void onOptionChanged(bool state) override;
    void disable() override;
    void onChannelOptionChanged(bool state, int channel) override;
    bool isAvailable() const override { return true; }
    [[nodiscard]] bool getLinkedParam(std::uint32_t id, std::int32_t& partnerId) override;
    /// Under selection linking: the ids of the other selected channels.
    bool getLinkedParams(std::uint32_t id, std::vector<std::uint32_t>& ids) override;
    /// `processChangeEx` following group links.
    [[nodiscard]] bool processChange(const ParamChangeRequest& request, const IParamContainer& container,
                                     std::map<std::uint32_t, double>& changes, INotifyManager* notifyManager,
                                     bool& handledBySelection) override;
    /// No allocation once `changes` has the room (and each selected channel
    /// and edited parameter was seen once: the selection's snapshots).
    [[nodiscard]] bool processChange(const ParamChangeRequest& request, const IParamContainer& container,
                                     LinkedChanges& changes, INotifyManager* notifyManager,
                                     bool& handledBySelection) override;
    bool applyUnitValue(std::uint32_t id, double value, const IParamContainer& container) override;
    [[nodiscard]] bool checkParam(std::uint32_t id, double value, const IParamContainer& container,
                                  double& corrected) override;
    [[nodiscard]] bool getRelativeRange(std::uint32_t id, const IParamContainer& container, double& lower,
                                        double& upper, bool normalizedOnly) override;
    bool isLinkedTo(std::uint32_t id, std::uint32_t otherId) override;
    bool hasLinkedParam(std::uint32_t id) override;
    void setLinkerActive(std::uint32_t id, std::uint8_t state, const IParamContainer& container, bool force) override;
    bool isChannelSelected(std::uint32_t channel) override;
    void setRelativeLinking(bool state) override;
    bool applyUnitModeParam(std::uint32_t id, double value, const IParamContainer& container,
                            std::map<std::uint32_t, double>& changes) override;
    bool applyUnitModeParam(std::uint32_t id, double value, const IParamContainer& container,
                            LinkedChanges& changes) override;
    void selectChannel(std::uint32_t channel, int type, const IParamContainer& container,
                       INotifyManager* notifyManager) override;
    void clearSelection() override;
    bool checkGroup(int groupIndex) override;
    void setParamLinkable(std::uint32_t local, std::uint8_t flag) override;
    bool getChannelSelection(std::uint32_t channel) override;

    /// Parameters that unit mode 2 makes always-linked.
    void setModeLinkedParams(std::vector<std::uint32_t> locals);
    /// `processChange` with a choice about group links.
    [[nodiscard]] bool processChangeEx(const ParamChangeRequest& request, GroupLinks groups,
                                       const IParamContainer& container, std::map<std::uint32_t, double>& changes,
                                       INotifyManager* notifyManager, bool& handledBySelection);
    [[nodiscard]] bool processChangeEx(const ParamChangeRequest& request, GroupLinks groups,
                                       const IParamContainer& container, LinkedChanges& changes,
                                       INotifyManager* notifyManager, bool& handledBySelection);
    /// Adds or removes an always-linked parameter (at most five). Refused
    /// (false) once five are listed, for removal as well.
    [[nodiscard]] bool setAlwaysLinked(std::uint8_t local, bool add);
    /// Applies an edit to every selected channel; true with empty `changes`
    /// for the echo of the selection's own write.
    bool applyToSelection(std::uint32_t id, double value, const IParamContainer& container,
                          std::map<std::uint32_t, double>& changes);
    bool applyToSelection(std::uint32_t id, double value, const IParamContainer& container, LinkedChanges& changes);
    /// The channel of an id, and its local number.
    std::uint8_t splitId(std::uint32_t id, std::uint8_t& local) const;

    void setMapLinkMode(MapLinkMode mapLinkMode);
    void setSkipPairedOdd(bool skip);
    /// While `lock` is set the engine is disabled whenever the unit mode
    /// equals `unitMode`.
    void setLockOnUnitMode(bool lock, std::uint8_t unitMode);
    /// Binds `onChannelUnlinked`.
    void setPairChangedCallback(std::function<void(std::uint32_t)> callback);
    /// The clock of the echo suppression (steady clock by default).
    void setClock(Clock clock);

    /// Called with each channel of a stereo pair that a link-mode change
    /// broke out of the selection (n, then n + 1). Empty until bound.
    std::function<void(std::uint32_t)> onChannelUnlinked;

private:
    /// One change on its way through the links: the request with its channel,
    /// local number and unit value in the parameter's remote range.
    struct LinkStep {
        const ParamChangeRequest& request;
        std::uint32_t channel = 0;
        std::uint8_t local = 0;
        std::uint16_t unit = 0;
        double remoteMin = 0;
        double remoteMax = 0;
    };

    bool linkChange(const ParamChangeRequest& request, GroupLinks groups, const IParamContainer& container,
                    detail::ChangeSink& changes, INotifyManager* notifyManager, bool& handledBySelection);
    /// The linked channels' values of a change; `linkChanged` tells whether
    /// the change altered the links themselves.
    bool linkTargets(const LinkStep& step, GroupLinks groups, const IParamContainer& container,
                     detail::ChangeSink& changes, bool& linkChanged);
    /// A new group: every channel of the group takes it.
    bool linkGroupChange(const LinkStep& step, const IParamContainer& container, detail::ChangeSink& changes);
    /// A new stereo pair: the selection drops the pair and the pair's
    /// parameters link again.
    bool linkStereoPairing(const LinkStep& step, const IParamContainer& container, detail::ChangeSink& changes,
                           INotifyManager* notifyManager);
    bool linkSelection(std::uint32_t id, double value, const IParamContainer& container, detail::ChangeSink& changes);
    bool linkUnitMode(std::uint32_t id, double value, const IParamContainer& container, detail::ChangeSink& changes);
    bool selectionApplies(std::uint32_t channel, bool force);
    void takeSnapshot(std::uint32_t channel, const IParamContainer& container);
    void notifySelection(INotifyManager* notifyManager);
    void recountSelection();
    bool staticPartner(std::uint32_t channel, std::uint8_t local, std::uint32_t& partner) const;
    bool resolveQuad(std::uint8_t local, LinkTarget* targets, std::uint16_t value, std::uint16_t remoteMin,
                     std::uint16_t remoteMax);
    void setAlwaysLinkedUnchecked(std::uint8_t local, bool add);

    std::int32_t channelStride_;
    std::unique_ptr<detail::LinkEngine> engine_;
    std::uint8_t linkModeParam_;
    std::uint8_t quadParam_;
    std::uint8_t channelCount_;
    std::vector<std::uint32_t> modeLinkedParams_;
    GetLinkKind getLinkKind_;
    std::map<std::uint32_t, bool> selected_;
    std::map<std::uint32_t, std::map<std::uint32_t, double>> snapshots_;
    std::map<std::uint32_t, std::map<std::uint32_t, std::chrono::steady_clock::time_point>> lastLinkedWrite_;
    std::map<std::uint32_t, bool> notEdited_;
    std::uint8_t multiSelection_ = 0;
    std::int32_t anchor_ = -1;
    std::uint8_t lockOnUnitMode_ = 0;
    std::uint8_t lockUnitMode_ = 255;
    Clock clock_;
};

} // namespace JOX
