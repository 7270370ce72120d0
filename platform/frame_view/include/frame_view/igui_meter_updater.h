#pragma once

namespace JOX {

/// Animates the meters: the window calls it at every meter refresh, before
/// it draws them. UI thread.
class IGUIMeterUpdater {
public:
    virtual ~IGUIMeterUpdater() = default;
    virtual void updateMeters() {}
};

} // namespace JOX
