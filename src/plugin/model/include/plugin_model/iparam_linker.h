#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace JOX {

class IParamContainer;
class INotifyManager;

/// One edit put to a linker.
struct ParamChangeRequest {
    /// The edited parameter.
    std::uint32_t id = 0;
    /// Its requested normalized value.
    double value = 0.0;
    /// Selection links apply even to a channel that is not being edited.
    bool force = false;
};

/// Decides, for a change of one parameter on one channel, which channels
/// follow it and with which normalized values. It never writes to the
/// container: the caller applies what it returns.
///
/// Threading: no lock; one thread at a time (the controller's) drives a
/// linker. The container passed in is only read.
class IParamLinker {
public:
    virtual ~IParamLinker() = default;

    /// Hook for the controller's link options; does nothing here.
    virtual void onOptionChanged(bool state) = 0;
    /// Turns static linking off (units with fewer than two channels).
    virtual void disable() = 0;
    /// Hook for the controller's per-channel options; does nothing here.
    virtual void onChannelOptionChanged(bool state, int channel) = 0;
    virtual bool isAvailable() const = 0;
    /// The one partner of a parameter (pair, quad pair, always-linked, or the
    /// first other selected channel); false without one.
    [[nodiscard]] virtual bool getLinkedParam(std::uint32_t id, std::int32_t& partnerId) = 0;
    /// Appends the ids that follow the parameter; false when none.
    virtual bool getLinkedParams(std::uint32_t id, std::vector<std::uint32_t>& ids) = 0;
    /// The linked changes of the requested edit. True: every id in `changes`
    /// must be applied, the edited one included (its value may be
    /// corrected). False: the caller applies the requested change alone.
    /// `handledBySelection` tells that the channel selection decided.
    [[nodiscard]] virtual bool processChange(const ParamChangeRequest& request, const IParamContainer& container,
                                             std::map<std::uint32_t, double>& changes, INotifyManager* notifyManager,
                                             bool& handledBySelection) = 0;
    /// Follows a value from the unit or the host in the link state (link
    /// mode, quad and group parameters); true for other parameters.
    virtual bool applyUnitValue(std::uint32_t id, double value, const IParamContainer& container) = 0;
    /// Whether a value can be applied as requested; false with the value the
    /// links allow in `corrected`. Updates the link state like a change.
    [[nodiscard]] virtual bool checkParam(std::uint32_t id, double value, const IParamContainer& container,
                                          double& corrected) = 0;
    /// The range a parameter can move in while its partner keeps its offset
    /// (normalized, or plain unless `normalizedOnly`).
    [[nodiscard]] virtual bool getRelativeRange(std::uint32_t id, const IParamContainer& container, double& lower,
                                                double& upper, bool normalizedOnly) = 0;
    virtual bool isLinkedTo(std::uint32_t id, std::uint32_t otherId) = 0;
    virtual bool hasLinkedParam(std::uint32_t id) = 0;
    /// Start (1) or end (0) of an edit gesture on the parameter's channel.
    virtual void setLinkerActive(std::uint32_t id, std::uint8_t state, const IParamContainer& container,
                                 bool force) = 0;
    virtual bool isChannelSelected(std::uint32_t channel) = 0;
    virtual void setRelativeLinking(bool state) = 0;
    /// Follows the unit mode (parameter 121): mode 2 links the mode-linked
    /// parameters on every channel and lists channel 0's values for them.
    virtual bool applyUnitModeParam(std::uint32_t id, double value, const IParamContainer& container,
                                    std::map<std::uint32_t, double>& changes) = 0;
    /// Selects channels for linking: type 0 single, 1 toggle, 2 range.
    virtual void selectChannel(std::uint32_t channel, int type, const IParamContainer& container,
                               INotifyManager* notifyManager) = 0;
    virtual void clearSelection() = 0;
    /// True when the group has no disabled member.
    virtual bool checkGroup(int groupIndex) = 0;
    virtual void setParamLinkable(std::uint32_t local, std::uint8_t flag) = 0;
    /// The channel's selection flag, without conditions.
    virtual bool getChannelSelection(std::uint32_t channel) = 0;
};

} // namespace JOX
