#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace JOX {

/// Why a DFU request failed.
enum class DFUFailure : std::uint8_t {
    None,         ///< it did not fail
    BadArguments, ///< a length without data, data without a length, or more than a frame can describe
    NoRoad,       ///< no way to the unit: no USB handle, no sender, an unknown transport
    Transfer,     ///< the USB control transfer failed (`usbCode` holds libusb's code)
    NoReply,      ///< the unit did not answer, also after the retries
    Refused,      ///< the unit answered that it did not carry the request out
    BadAnswer,    ///< the answer had another size, its parts came out of order, or it overflowed the buffer
};

/// A short name of the failure ("no reply"), for logs and test output.
const char* dfuFailureText(DFUFailure failure);

/// The outcome of one DFU request: how many bytes went or came, or why it
/// failed. A plain value.
class [[nodiscard]] DFUResult {
public:
    static DFUResult transferred(std::size_t bytes) { return DFUResult(DFUFailure::None, bytes, 0); }
    static DFUResult failed(DFUFailure failure) { return DFUResult(failure, 0, 0); }
    /// A USB transfer that failed with libusb's (negative) `code`.
    static DFUResult usbFailed(int code) { return DFUResult(DFUFailure::Transfer, 0, code); }

    bool ok() const { return failure_ == DFUFailure::None; }
    /// Bytes transferred; 0 after a failure.
    std::size_t bytes() const { return bytes_; }
    DFUFailure failure() const { return failure_; }
    /// libusb's code of a failed USB transfer; 0 otherwise.
    int usbCode() const { return usbCode_; }
    /// Succeeded with exactly `expected` bytes.
    bool moved(std::size_t expected) const { return ok() && bytes_ == expected; }

    bool operator==(const DFUResult&) const = default;

private:
    DFUResult(DFUFailure failure, std::size_t bytes, int usbCode) : failure_(failure), bytes_(bytes), usbCode_(usbCode)
    {
    }

    DFUFailure failure_;
    std::size_t bytes_;
    int usbCode_;
};

inline std::ostream& operator<<(std::ostream& out, const DFUResult& result)
{
    if (result.ok())
        return out << result.bytes() << " bytes";
    out << dfuFailureText(result.failure());
    if (result.failure() == DFUFailure::Transfer)
        out << " (" << result.usbCode() << ")";
    return out;
}

} // namespace JOX
