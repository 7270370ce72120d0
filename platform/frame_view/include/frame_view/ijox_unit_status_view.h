#pragma once

#include <string>

namespace JOX {

/// What an editor window shows about the unit its plug-in is paired with.
/// A window offers it besides `IJOXGUIWindow` (the plug-in finds it by a
/// run-time type check); a window without it shows no unit. UI thread.
class IJOXUnitStatusView {
public:
    virtual ~IJOXUnitStatusView() = default;
    /// `unitId` < 0: no unit paired; `connected`: the link is up.
    virtual void setUnitStatus(bool connected, const std::string& unitName, int unitId) = 0;
};

} // namespace JOX
