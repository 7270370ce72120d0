#pragma once

#include <core/logger/ilogger.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace JOX {

/// File back end of one channel: numbered, rotating files
/// logs/<name>_<N>.log below the data folder, bounded in count, total size
/// and free disk space together with every other channel of the process.
///
/// Each record reaches its file with a single write(2) on a descriptor opened
/// for appending, before the call returns: nothing waits in the process, so
/// the last lines before a crash are on disk, and a record is never split
/// between writers or files. A file is closed and a new one started when the
/// next record would reach the rotation size, and at the first record after
/// 12:00 local time each day.
///
/// `write` and `writeLine` are thread-safe and never throw. Writers share the
/// open file without waiting on each other (the kernel orders their
/// records); only opening, rotating and closing a file make them wait. A record
/// allocates nothing unless it starts a new file or is a `write` of more
/// than 1 KiB.
class BoostLogger : public ILogger {
public:
    explicit BoostLogger(int type);
    ~BoostLogger() override;

    /// Writes `line` as one record, adding a line end unless it has one.
    void write(int level, const std::string& line) override;

    /// The fast form of `write` for a composed line: `line` is the line
    /// followed by the line end that `write` would add, and `localSecond`
    /// the `localWallSeconds` of its stamp (which decide the daily rotation).
    void writeLine(std::string_view line, std::int64_t localSecond) noexcept;

    /// Sets up the channel's files. False, with nothing set up, when the main
    /// configuration file cannot be read or the logs folder cannot be
    /// prepared; records are then dropped.
    bool open(std::string name) override;

    /// Closes the open file and drops every record until the next `open`,
    /// which starts a new numbered file. Waits for the records being
    /// written, so none reaches a closed (or reused) descriptor.
    void close() noexcept override;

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
