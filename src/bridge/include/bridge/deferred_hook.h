#pragma once
// The application objects' deferral: a callback of a window copies its hook
// and its arguments into one call queued on the target window's event
// handler, and returns. The queued call runs a hook that was set at the time
// of the callback; it is dropped with the target if the target goes first.

#include <wx/window.h>

namespace JOX {

/// Queues `hook(args...)` on `target` (nothing when `target` is null); an
/// empty hook is still queued and then does nothing. UI thread.
template <class Hook, class... Args>
void deferHook(wxWindow* target, const Hook& hook, Args... args)
{
    if (target == nullptr)
        return;
    target->CallAfter([hook, args...] {
        if (hook)
            hook(args...);
    });
}

} // namespace JOX
