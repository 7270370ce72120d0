#pragma once
// A window port that records what a view asks of the window layer, for the
// views' glue tests: no display, no frame_view, every call in order.

#include <views_vxm_view/window_port.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

class RecordingPort : public JOX::views::IWindowPort {
public:
    /// Installs itself as the views' port; the destructor restores frame_view's.
    RecordingPort();
    ~RecordingPort() override;
    RecordingPort(const RecordingPort&) = delete;
    RecordingPort& operator=(const RecordingPort&) = delete;

    void initializePlatform() override;
    void recordAdapter(const JOX::views::AdapterRequest& request) override;
    std::unique_ptr<JOX::views::IAdapterPort> preparedAdapter() override;

    /// Every call so far, one text each ("record 0x10 1200x800@1", "resize 640x480", ...).
    std::vector<std::string> calls;
    /// The requests of recordAdapter, in order.
    std::vector<JOX::views::AdapterRequest> requests;
    /// Thrown from initializePlatform when set.
    bool failPlatform = false;
    /// The native window the adapters report.
    unsigned long nativeWindow = 0x5a5a;
    /// What the adapters answer to hasRefreshWork.
    bool refreshWork = false;
    /// The wake-up an adapter was handed last (empty: none, or taken back).
    std::function<void()> wake;
};

} // namespace vexo::test
