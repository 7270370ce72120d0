#pragma once

#include <plugin_model/inotification.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace JOX {

/// What the main-thread updater runs for a queued record; see
/// `MainThreadUpdater` for the operation of each code.
enum ControllerEvent : int {
    EXTERNAL_DEFAULT = 1,
    VALUE_LOCAL = 2,
    EDIT_DEFAULT = 3,
    GROUP_EDIT = 4,
    VALUE_EDITOR_ONLY = 5,
    COPY_SETUP = 6,
    GUI_VALUE_FILTERED = 7,
    GUI_VALUE = 8,
    SETUP = 9,
    SETUP_EXTERNAL = 10,
    GUI_REFRESH_PARAM = 11,
    PARAM_APPLY = 12,
    PROCESSOR_LINKED = 13,
    METERS = 14,
    CEXT_CLIENT_MODE = 15,
    AUTOMATION_CHANGE = 16,
    NOTIFY_REFRESH = 17,
    NOTIFICATION = 18,
    PRESET_STATE = 19,
    GUI_PARAM_STATE = 20,
    VALUE_EXTERNAL_DIRECT = 21,
    GUI_DATA = 22,
    GUI_PARAM_INTEGER = 23,
    GUI_STATUS = 24,
    CHANNEL_LINK = 25,
    TAG_CALLBACK = 26,
    UNIT_CHANNEL_SYNC = 27,
    /// An edit started (value 1) or stopped (0) on the unit's own controls:
    /// the linker's part of it, which only the main thread may drive.
    UNIT_EDIT_EVENT = 28,
};

/// One unit of work for the main thread: the operation (`type`) and its
/// arguments. A plain copyable value.
struct ControllerUpdate {
    ControllerUpdate() = default;
    /// A GUI data block for `tag` (the vector is moved in).
    ControllerUpdate(std::uint32_t tagIn, std::vector<float>&& dataIn)
        : tag(tagIn)
        , data(std::move(dataIn))
        , type(GUI_DATA)
    {
    }
    ControllerUpdate(int typeIn, std::uint32_t tagIn, double valueIn, double value2In = 0.0)
        : tag(tagIn)
        , value(valueIn)
        , value2(value2In)
        , type(typeIn)
    {
    }

    std::uint32_t tag = 0;
    double value = 0.0;
    double value2 = 0.0;
    std::vector<float> data;
    std::map<std::uint32_t, double> values;
    std::shared_ptr<INotification> notification;
    int type = 0;
};

/// A running value ramp of one parameter.
struct ParamRamp {
    std::uint32_t tag = 0;
    double current = 0.0;
    double target = 0.0;
    double step = 0.0;
};

} // namespace JOX
