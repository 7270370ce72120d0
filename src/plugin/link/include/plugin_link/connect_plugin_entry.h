#pragma once

#include <plugin_model/param_change_bean.h>

#include <cstdint>

namespace JOX {

class IConnectPluginExecutor;
class IParamContainer;

/// The common base of the master entry (controller) and the servant entry
/// (processor): the road of one parameter change to the unit. Containers and
/// executors are borrowed for one call. Never holds the container's state
/// lock across a call to the unit.
class ConnectPluginEntry {
public:
    /// Records the unit value of a unit parameter and, when it changed and
    /// `send` is set, hands the record to the executor once per virtual
    /// channel that must receive it. True when the unit value changed.
    bool processParamChange(std::uint32_t id, double value, IConnectPluginExecutor* executor,
                            IParamContainer* container, std::uint8_t vidBase, std::uint8_t channelCount, bool send);
    /// The same for a stereo instance that drives two executors (vid 250).
    bool processParamChangeStereo(std::uint32_t id, double value, IConnectPluginExecutor* left,
                                  IConnectPluginExecutor* right, IParamContainer* container, bool send);
    static void pushParam(const ParamChangeBean& record, IConnectPluginExecutor* executor, std::uint8_t vid);

protected:
    bool lastRedoAvailable = false;
    bool lastUndoAvailable = false;
};

} // namespace JOX
