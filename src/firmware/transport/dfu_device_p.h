#pragma once

#include <firmware/dfu_timings.h>
#include <firmware/idfu_clock.h>

#include <cstdint>
#include <memory>

namespace JOX {

class IDFUControlTransfer;
class IDFUElement;
class IDFUSender;

/// How a bootloader is reached.
namespace DFUTransportKind {
inline constexpr std::int32_t Usb = 0;
/// DFU requests tunnelled over the unit's own link (message types 19, 20).
inline constexpr std::int32_t Tunnel = 1;
} // namespace DFUTransportKind

/// The device context of one bootloader: everything the transport reads.
/// Filled by the configurator's constructors; the transport never writes it.
/// Used by the firmware-upgrade worker thread only.
struct DFUDevice {
    /// `DFUTransportKind`; any other value makes every transfer fail (-1).
    std::int32_t kind = DFUTransportKind::Usb;
    /// USB kind: the bootloader's interface.
    std::shared_ptr<IDFUControlTransfer> usb;
    /// wIndex of every class request.
    std::uint16_t interfaceNumber = 0;
    /// Tunnel kind: the unit's sender, taken from the element when the
    /// context is built, and the element itself.
    std::shared_ptr<IDFUSender> sender;
    std::shared_ptr<IDFUElement> element;
    /// Address A of every tunnel frame; 65530 for a USB bootloader.
    std::uint32_t elementId = 65530;
    /// `McuType` (1 atxmega256a3u, 2 atsam3x8c, 3 stm32h7s7l8h6h); selects
    /// the default tunnel reply time-out. Written before each operation.
    std::int32_t mcuType = 0;
    /// Source of the long waits; never null.
    std::shared_ptr<IDFUClock> clock = systemDFUClock();
    DFUTimings timings;
};

} // namespace JOX
