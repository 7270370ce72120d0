#pragma once

#include <unit/inter_process_header.h>

#include <cstdint>

namespace JOX {

/// Listener of the frames a `SupervisorClient` receives.
class ISupervisorClientReceiver {
public:
    virtual ~ISupervisorClientReceiver() = default;

    /// One frame from the supervisor, on the client's receiving thread;
    /// `payload` is null when `length` is 0 and valid only during the call.
    /// Must not block for long, and must not stop or destroy the client.
    virtual void onSupervisorMessage(const InterProcessHeader* header, const char* payload, std::uint32_t length) = 0;
};

} // namespace JOX
