#pragma once

#include <core/logger/log_site.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace JOX {

class BoostLogger;

/// Front end of a log channel: level filtering and line composition.
///
/// A logger writes nothing until `open` has given it a file back end.
/// `isEnabled` and `log` may be called from any thread at any time and take no
/// lock; `setLevel` may run concurrently with them. No operation throws.
/// Callers test `isEnabled` before formatting (see the JOX_LOG macros in
/// <core/logger/log.h>), so a disabled level costs one atomic load and two
/// integer comparisons.
class DefaultLogger {
public:
    /// `type` is the channel number.
    explicit DefaultLogger(int type = 0, int level = 3);
    virtual ~DefaultLogger();

    DefaultLogger(const DefaultLogger&) = delete;
    DefaultLogger& operator=(const DefaultLogger&) = delete;

    /// Composes the line and hands it to the back end when the level is
    /// enabled. `file` is the caller's source path (the line shows its
    /// file-name part). A line whose text has up to about 400 characters is
    /// composed on the stack, without allocating; the back end writes it
    /// before the call returns.
    virtual void log(int level, const int& line, std::string_view file, std::string_view text);

    /// `log` without its check, from the call's `site`, for a caller that
    /// knows the level is enabled on this logger's own file (the gate word of
    /// <core/logger/log_gate.h> confirmed it): a logger that forwards or
    /// decides otherwise keeps its word at "ask", so its calls take `log`.
    void logEnabled(int level, const LogSite& site, std::string_view text) noexcept;

    /// False while not opened. Normal mode: configured level >= level.
    /// One-level mode 1: level == configured level. Other modes: false.
    virtual bool isEnabled(int level) const;

    /// Replaces the configured level from the next call on; writes no file.
    virtual void setLevel(int level);

    /// Opens the channel once: reads "logs/level" and "logs/one-level-mode"
    /// (user file, then main file, then default), sets up the file back end
    /// named after `name` and writes the header line. Repeated calls, and
    /// calls that waited for a concurrent one, return without a second back
    /// end. After `close` it opens again, with a new file.
    virtual void open(std::string name);

    /// Closes the channel's file: `isEnabled` answers false from now on and
    /// the lines of calls already past it are written before the file closes
    /// or dropped. `open` opens it again. Any thread; never throws.
    void close() noexcept;

    int getLevel() const;
    int getOneLevelMode() const { return oneLevelMode_.load(std::memory_order_relaxed); }
    int getType() const { return type_; }
    bool isOpened() const;

    /// From now on, and until destruction, keeps `word` (a gate word of
    /// <core/logger/log_gate.h>, which must outlive this logger) in step
    /// with the enabled levels; destruction leaves it at "nothing enabled".
    /// For the registries of well-known loggers, before they hand the logger
    /// to other threads: it takes no lock (the registries call it while
    /// holding their own, which the configuration's lock may come after).
    void mirrorGateTo(std::atomic<std::uint32_t>* word);

protected:
    /// The steps of `open`, with the level key and whether to write the header.
    void openWith(const std::string& name, const std::string& levelKey, bool writeHeader);

    /// While `ask` is set, the gate word sends every call to `isEnabled`
    /// (a logger whose lines go elsewhere).
    void setGateAsks(bool ask);

private:
    void openLocked(const std::string& name, const std::string& levelKey, bool writeHeader);
    // Writes the gate word from the state; under `stateMutex_` (or before
    // the logger is shared), so that the last change is the one it shows.
    void publishGateLocked();

    // What `isEnabled` needs, in one word so that the check is a single load:
    // the configured level (low 32 bits), the kind of mode and the opened flag.
    std::atomic<std::uint64_t> gate_;
    // Serialises `open` and `close`; log calls never take it.
    std::mutex stateMutex_;
    // Made by the first `open` and kept until destruction, so that a line
    // racing with `close` never meets a destroyed back end.
    std::unique_ptr<BoostLogger> backEnd_;
    std::atomic<int> oneLevelMode_{0};
    // The gate word kept in step (set before the logger is shared), and
    // whether it asks whatever the level (under `stateMutex_`).
    std::atomic<std::uint32_t>* gateMirror_ = nullptr;
    bool gateAsks_ = false;
    int type_;
};

} // namespace JOX
