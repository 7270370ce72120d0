#pragma once

#include <core/singleton_jox.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace JOX {

class DefaultLogger;

/// Channel numbers of `LoggerFactoryJOX::getLogger`.
namespace LogChannel {
inline constexpr int Discovery = 1;   ///< "jox_discovery": TCP connectors, USB
inline constexpr int Diagnostics = 2; ///< "jox_diagnostics", level "logs/diagnostics"
inline constexpr int Midi = 3;        ///< "jox_midi"
inline constexpr int HwTrace = 4;     ///< "jox_hw_trace"
} // namespace LogChannel

/// Registry of the typed log channels; each is created and opened on first
/// request and lives until the process ends. `closeAll` closes their files
/// (and keeps channels requested later closed) until `reopenClosedChannels`.
/// Thread-safe.
class LoggerFactoryJOX : public SingletonJOX<LoggerFactoryJOX> {
public:
    LoggerFactoryJOX();
    virtual ~LoggerFactoryJOX();

    /// The logger of channel `type` (never null; valid until exit).
    /// Unknown numbers get a logger of that type writing "jox_unknown" files.
    /// Once channels 0 to 7 exist, asking for them again takes no lock.
    DefaultLogger* getLogger(int type);

    /// The file stem of a channel number.
    static const char* channelName(int type);

    /// Closes the file of every channel; their lines are dropped until
    /// `reopenClosedChannels`. Never throws.
    void closeAll() noexcept;

    /// Opens again, each with a new file, the channels that `closeAll`
    /// closed; nothing (and no factory made) when none was closed.
    static void reopenClosedChannels();

private:
    std::mutex mutex_;
    std::map<int, std::unique_ptr<DefaultLogger>> loggers_;
    // The loggers of the small channel numbers, published once created.
    std::array<std::atomic<DefaultLogger*>, 8> known_{};
};

} // namespace JOX
