#pragma once
// The bootloader model behind the firmware library's USB interface. It lives
// with the firmware tests, the one place that joins the library and the
// model: the model itself knows nothing of the library.

#include "transport/idfu_control_transfer_p.h"

#include <memory>

namespace JOX::sim {

class BootloaderModel;

/// The USB road to a bootloader model inside the test process: each control
/// transfer is handed straight to the model. A stalled request gives
/// DFUError::Pipe, an unanswered one DFUError::Timeout (at once).
class BootloaderControlTransfer : public JOX::IDFUControlTransfer {
public:
    explicit BootloaderControlTransfer(std::shared_ptr<BootloaderModel> model);

    int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint8_t* data, std::uint16_t length, std::uint32_t timeoutMs) override;

private:
    std::shared_ptr<BootloaderModel> model_;
};

} // namespace JOX::sim
