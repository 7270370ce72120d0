#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

class IDFUControlTransfer;

/// One unit bootloader found on USB, opened and claimed: the DFU agent talks
/// to it with control transfers and stops it once it is done (destroying it
/// stops it too). Owned by the agent for one search; used by the upgrade's
/// worker thread only.
class IUsbBootloader {
public:
    virtual ~IUsbBootloader() = default;

    /// The device's USB product name (it names the kind of bootloader).
    virtual std::string productName() const = 0;
    /// The control transfers to the claimed interface, valid until `stop`.
    virtual std::shared_ptr<IDFUControlTransfer> transfer() = 0;
    /// The claimed interface number (wIndex of the DFU requests).
    virtual std::uint16_t interfaceNumber() const = 0;
    /// Releases the device; false when the release failed (it is given back
    /// all the same). Idempotent.
    virtual bool stop() = 0;
};

} // namespace JOX
