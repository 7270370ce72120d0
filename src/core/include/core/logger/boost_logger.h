#pragma once

#include <core/logger/ilogger.h>

#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

/// File back end of one channel: numbered, rotating files
/// logs/<name>_<N>.log below the data folder, bounded in count, total size
/// and free disk space together with every other channel of the process.
///
/// `write` is thread-safe and writes each line whole (one lock per sink).
class BoostLogger : public ILogger {
public:
    explicit BoostLogger(int type);
    ~BoostLogger() override;

    void write(int level, const std::string& line) override;
    /// Creates and registers the channel's file sink. False, with nothing
    /// created, when the main configuration file cannot be read; any later
    /// failure leaves the channel without a sink (and also returns false).
    bool open(std::string name) override;

    /// Deletes the oldest files of channel `name` in `logsFolder` until at
    /// most `keep` are left. File-system errors end the step quietly.
    static void removeOldLogFiles(const std::string& logsFolder, const std::string& name, int keep);

    /// True for "<name>_<digits>.log" (case-sensitive).
    static bool isChannelLogFile(const std::string& fileName, const std::string& name);

    /// "logs/rotation-size" as used: values below 10 give 10 MiB.
    static std::uint64_t effectiveRotationSize(int configured);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string name_;
    int filesNumber_ = 10;
    int type_;
};

} // namespace JOX
