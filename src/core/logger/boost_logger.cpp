#include <core/logger/boost_logger.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <core/logger/daily_rotation.h>
#include <core/logger/log_line.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace JOX {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t defaultRotationSize = 10485760;
constexpr int dailyRotationHour = 12;

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Follows symbolic links, as every check on the logs folder does.
std::optional<struct stat> statusOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

std::optional<FileIdentity> identityOf(const std::string& path)
{
    const auto status = statusOf(path);
    if (!status)
        return std::nullopt;
    return FileIdentity{status->st_dev, status->st_ino};
}

bool isRegularFile(const std::string& path)
{
    const auto status = statusOf(path);
    return status && S_ISREG(status->st_mode);
}

// "<prefix><number>.log", optionally followed by more digits, with a number
// that fits 32 bits.
bool parseCounterName(std::string_view fileName, std::string_view prefix, std::uint32_t& number)
{
    constexpr std::string_view suffix = ".log";
    if (fileName.substr(0, prefix.size()) != prefix)
        return false;
    std::size_t pos = prefix.size();
    std::uint64_t value = 0;
    const std::size_t digitsBegin = pos;
    for (; pos < fileName.size() && std::isdigit(static_cast<unsigned char>(fileName[pos])) != 0; ++pos) {
        value = value * 10 + static_cast<std::uint64_t>(fileName[pos] - '0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    if (pos == digitsBegin || fileName.substr(pos, suffix.size()) != suffix)
        return false;
    const std::string_view rest = fileName.substr(pos + suffix.size());
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return false;
    number = static_cast<std::uint32_t>(value);
    return true;
}

// Writes the whole record with one call on a descriptor opened for
// appending: the kernel appends it whole, after any other writer's record.
// A regular file takes it whole or fails; an interrupted call has written
// nothing and is repeated. Each caller writes its own record: gathering the
// records of several threads into one writev made each caller wait for the
// others, and on a busy machine that is a wait for threads that have lost
// their processor, while separate writes meet only on the kernel's short
// per-file locks.
bool writeRecord(int fd, const char* data, std::size_t size)
{
    for (;;) {
        const ssize_t written = ::write(fd, data, size);
        if (written >= 0)
            return static_cast<std::size_t>(written) == size;
        if (errno != EINTR)
            return false;
    }
}

/// Housekeeping of one logs folder, shared by every channel of the process
/// that writes there: it knows the finished files (found when a channel opens,
/// or handed over when one rotates) and, at each rotation, deletes the oldest
/// until the total size, the free disk space and the file count are within
/// bounds. A folder requested again with other bounds keeps the strictest.
class FileCollector {
public:
    FileCollector(std::string folder, std::uint64_t maxSize, std::uint64_t minFreeSpace, std::uint64_t maxFiles)
        : folder_(std::move(folder)), maxSize_(maxSize), minFreeSpace_(minFreeSpace), maxFiles_(maxFiles)
    {
    }

    static std::shared_ptr<FileCollector> forFolder(const std::string& folder, std::uint64_t maxSize,
                                                    std::uint64_t minFreeSpace, std::uint64_t maxFiles)
    {
        static std::mutex registryMutex;
        static std::vector<std::weak_ptr<FileCollector>> registry;
        std::lock_guard<std::mutex> lock(registryMutex);
        registry.erase(std::remove_if(registry.begin(), registry.end(), [](const auto& c) { return c.expired(); }),
                       registry.end());
        const auto folderIdentity = identityOf(folder);
        for (const auto& weak : registry) {
            auto collector = weak.lock();
            if (collector && folderIdentity && identityOf(collector->folder_) == folderIdentity) {
                collector->tighten(maxSize, minFreeSpace, maxFiles);
                return collector;
            }
        }
        auto collector = std::make_shared<FileCollector>(folder, maxSize, minFreeSpace, maxFiles);
        registry.push_back(collector);
        return collector;
    }

    /// Registers the files of the folder named "<prefix><number>.log" that
    /// it does not know yet, oldest first, and returns the number after the
    /// highest one found (0 when none). Throws when the folder cannot be read.
    std::uint32_t scan(std::string_view prefix)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<FileIdentity> known;
        for (const auto& file : files_)
            if (const auto identity = identityOf(file.path))
                known.push_back(*identity);

        std::uint32_t next = 0;
        std::list<StoredFile> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string path = entry.path().string();
            const auto status = statusOf(path);
            if (!status || !S_ISREG(status->st_mode))
                continue;
            if (std::find(known.begin(), known.end(), FileIdentity{status->st_dev, status->st_ino}) != known.end())
                continue;
            std::uint32_t number = 0;
            if (!parseCounterName(entry.path().filename().string(), prefix, number))
                continue;
            found.push_back({static_cast<std::uint64_t>(status->st_size), status->st_mtime, path});
            totalSize_ += static_cast<std::uint64_t>(status->st_size);
            // At or after `next` in the 32-bit circle of file numbers.
            if (number - next < 0x80000000u)
                next = number + 1;
        }
        files_.splice(files_.end(), found);
        files_.sort([](const StoredFile& a, const StoredFile& b) { return a.written < b.written; });
        return next;
    }

    /// Takes over a finished file of the folder, first deleting the oldest
    /// known files while a bound is exceeded.
    void store(const std::string& path)
    {
        const auto status = statusOf(path);
        if (!status)
            return;
        StoredFile added{static_cast<std::uint64_t>(status->st_size), status->st_mtime, path};
        const FileIdentity addedIdentity{status->st_dev, status->st_ino};

        std::lock_guard<std::mutex> lock(mutex_);
        // A file found by a scan may be the one now handed over: count it once.
        for (auto it = files_.begin(); it != files_.end(); ++it) {
            if (identityOf(it->path) == addedIdentity) {
                totalSize_ -= it->size;
                files_.erase(it);
                break;
            }
        }

        std::uint64_t free = minFreeSpace_ != 0 ? freeSpace() : 0;
        auto it = files_.begin();
        while (it != files_.end() && (totalSize_ + added.size > maxSize_ ||
                                      (minFreeSpace_ != 0 && minFreeSpace_ > free) || maxFiles_ <= files_.size())) {
            if (isRegularFile(it->path)) {
                std::error_code removeError;
                if (!fs::remove(it->path, removeError) || removeError) {
                    ++it; // cannot be deleted now: try the next one
                    continue;
                }
                if (minFreeSpace_ != 0)
                    free = freeSpace();
            }
            totalSize_ -= it->size;
            it = files_.erase(it);
        }
        files_.push_back(std::move(added));
        totalSize_ += files_.back().size;
    }

private:
    struct StoredFile {
        std::uint64_t size;
        std::time_t written;
        std::string path;
    };

    void tighten(std::uint64_t maxSize, std::uint64_t minFreeSpace, std::uint64_t maxFiles)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        maxSize_ = std::min(maxSize_, maxSize);
        minFreeSpace_ = std::max(minFreeSpace_, minFreeSpace);
        maxFiles_ = std::min(maxFiles_, maxFiles);
    }

    // Unknown free space deletes nothing for its sake.
    std::uint64_t freeSpace() const
    {
        struct statvfs info {};
        if (::statvfs(folder_.c_str(), &info) != 0)
            return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    }

    std::mutex mutex_;
    const std::string folder_;
    std::uint64_t maxSize_;
    std::uint64_t minFreeSpace_;
    std::uint64_t maxFiles_;
    std::list<StoredFile> files_; // oldest first
    std::uint64_t totalSize_ = 0;
};

} // namespace

// The writers of the open file and its size in one word, so that a record
// claims the file and its room with a single atomic addition: the count of
// writers holding the file (low bits), the exclusive flag, and the bytes
// reserved in the file (high bits). Opening, rotating and closing raise the
// flag and wait until no writer holds the file; a writer that finds the flag
// raised, or no room, backs out and takes the exclusive way.
class WriterGate {
public:
    /// Claims the file for one record of `size` bytes whose text (line end
    /// excluded) has `messageSize` bytes; false, with nothing claimed, when
    /// the file is held exclusively or the text would reach `limit`.
    bool tryEnter(std::uint64_t size, std::uint64_t messageSize, std::uint64_t limit)
    {
        const std::uint64_t claim = (size << bytesShift) | 1;
        const std::uint64_t before = word_.fetch_add(claim, std::memory_order_acquire);
        if ((before & exclusiveFlag) == 0 && (before >> bytesShift) + messageSize < limit)
            return true;
        word_.fetch_sub(claim, std::memory_order_release);
        return false;
    }

    /// Ends a claim of `tryEnter`; `written` false gives its bytes back.
    void leave(std::uint64_t size, bool written)
    {
        word_.fetch_sub(written ? 1 : (size << bytesShift) | 1, std::memory_order_release);
    }

    /// Takes the file from the writers (one caller at a time: under the back
    /// end's mutex) and waits until the last one is done with it.
    void lock()
    {
        word_.fetch_or(exclusiveFlag, std::memory_order_acq_rel);
        waitForNoWriter();
    }

    void unlock() { word_.fetch_and(~exclusiveFlag, std::memory_order_release); }

    /// The bytes in the file; only while locked.
    std::uint64_t bytes() { return waitForNoWriter() >> bytesShift; }

    /// Sets the bytes in the file; only while locked. Writers backing out
    /// may still touch the word: their claims are waited out, not overwritten.
    void setBytes(std::uint64_t bytes)
    {
        std::uint64_t current = waitForNoWriter();
        while (!word_.compare_exchange_weak(current, (bytes << bytesShift) | (current & exclusiveFlag),
                                            std::memory_order_acq_rel, std::memory_order_acquire)) {
            if ((current & writersMask) != 0)
                current = waitForNoWriter();
        }
    }

private:
    static constexpr int bytesShift = 25;
    static constexpr std::uint64_t exclusiveFlag = std::uint64_t{1} << 24;
    static constexpr std::uint64_t writersMask = exclusiveFlag - 1;

    // The word once no writer holds the file (a writer holds it for one
    // write(2); backing out takes two instructions).
    std::uint64_t waitForNoWriter()
    {
        for (;;) {
            const std::uint64_t current = word_.load(std::memory_order_acquire);
            if ((current & writersMask) == 0)
                return current;
            std::this_thread::yield();
        }
    }

    std::atomic<std::uint64_t> word_{0};
};

struct BoostLogger::Impl {
    // Writers go through `gate` alone. Opening, rotating and closing the
    // file take `mutex` and then the gate exclusively; fields without a
    // comment change only then. The fields writers read are atomics, read
    // while they hold the gate.
    WriterGate gate;
    std::atomic<int> fd{-1};
    std::atomic<std::uint64_t> rotationSize{defaultRotationSize};
    std::atomic<std::int64_t> nextDailyCheck{std::numeric_limits<std::int64_t>::min()};
    // A write failed (disk full...): the next record first closes the file.
    std::atomic<bool> failed{false};
    std::atomic<bool> active{false}; // raised by a successful open, lowered by close
    std::mutex mutex;
    std::string folder; // with a trailing '/'
    std::string prefix; // "<name>_"
    std::shared_ptr<FileCollector> collector;
    std::uint32_t counter = 0; // number of the next file
    std::string fileName;
    DailyRotation daily{dailyRotationHour, 0, 0};

    ~Impl() { closeFile(); }

    /// `mutex` and the gate together, for the exclusive steps.
    class Exclusive {
    public:
        explicit Exclusive(Impl& impl) : guard_(impl.mutex), gate_(impl.gate) { gate_.lock(); }
        ~Exclusive() { gate_.unlock(); }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;

    private:
        std::lock_guard<std::mutex> guard_;
        WriterGate& gate_;
    };

    // `messageSize` is the record without the line end the back end adds.
    void append(const char* data, std::size_t messageSize, std::size_t size, std::int64_t now)
    {
        if (!tryAppendShared(data, messageSize, size, now))
            appendExclusive(data, messageSize, size, now);
    }

    // The common case: the file is open and the record fits.
    bool tryAppendShared(const char* data, std::size_t messageSize, std::size_t size, std::int64_t now)
    {
        if (!gate.tryEnter(size, messageSize, rotationSize.load(std::memory_order_relaxed)))
            return false;
        const int file = fd.load(std::memory_order_relaxed);
        if (file < 0 || now >= nextDailyCheck.load(std::memory_order_relaxed) ||
            failed.load(std::memory_order_relaxed)) {
            gate.leave(size, false);
            return false;
        }
        if (!writeRecord(file, data, size))
            failed.store(true, std::memory_order_relaxed);
        gate.leave(size, true);
        return true;
    }

    void appendExclusive(const char* data, std::size_t messageSize, std::size_t size, std::int64_t now)
    {
        const Exclusive exclusive(*this);
        if (!active.load(std::memory_order_relaxed))
            return; // closed while the record was on its way: it is dropped
        std::string reopen;
        if (failed.load(std::memory_order_relaxed)) {
            failed.store(false, std::memory_order_relaxed);
            const std::string previous = fileName;
            closeFile();
            // An empty file is written again rather than left behind empty.
            const auto status = statusOf(previous);
            if (!status || status->st_size == 0)
                reopen = previous;
            else
                collector->store(previous);
        } else if (fd.load(std::memory_order_relaxed) >= 0 &&
                   (gate.bytes() + messageSize >= rotationSize.load(std::memory_order_relaxed) || daily.due(now))) {
            rotate();
        }
        if (fd.load(std::memory_order_relaxed) < 0 && !openFile(reopen))
            return; // the record is lost; the next one tries again
        nextDailyCheck.store(daily.nextDue(), std::memory_order_relaxed);
        gate.setBytes(gate.bytes() + size);
        if (!writeRecord(fd.load(std::memory_order_relaxed), data, size))
            failed.store(true, std::memory_order_relaxed);
    }

    void rotate()
    {
        const std::string previous = fileName;
        closeFile();
        if (isRegularFile(previous))
            collector->store(previous);
    }

    // Opens `name`, or the next numbered file when it is empty.
    bool openFile(const std::string& name)
    {
        const bool numbered = name.empty();
        const std::string path = numbered ? folder + prefix + std::to_string(counter) + ".log" : name;
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (opened < 0)
            return false;
        if (numbered)
            ++counter;
        fd.store(opened, std::memory_order_relaxed);
        fileName = path;
        gate.setBytes(0);
        return true;
    }

    void closeFile()
    {
        if (const int file = fd.load(std::memory_order_relaxed); file >= 0)
            ::close(file);
        fd.store(-1, std::memory_order_relaxed);
        fileName.clear();
        gate.setBytes(0);
    }
};

BoostLogger::BoostLogger(int type) : impl_(std::make_unique<Impl>()), type_(type) {}

BoostLogger::~BoostLogger() = default;

void BoostLogger::write(int /*level*/, const std::string& line)
{
    try {
        if (!impl_->active.load(std::memory_order_acquire))
            return;
        const std::int64_t now = LogStamp::now().localSecond;
        if (!line.empty() && line.back() == '\n') {
            impl_->append(line.data(), line.size(), line.size(), now);
            return;
        }
        char buffer[1024];
        if (line.size() < sizeof buffer) {
            std::memcpy(buffer, line.data(), line.size());
            buffer[line.size()] = '\n';
            impl_->append(buffer, line.size(), line.size() + 1, now);
        } else {
            const std::string record = line + '\n';
            impl_->append(record.data(), line.size(), record.size(), now);
        }
    } catch (...) {
        // A record that cannot be written is lost; callers never see it.
    }
}

void BoostLogger::writeLine(std::string_view line, std::int64_t localSecond) noexcept
{
    try {
        if (line.empty() || line.back() != '\n') {
            write(0, std::string(line));
            return;
        }
        if (!impl_->active.load(std::memory_order_acquire))
            return;
        impl_->append(line.data(), line.size() - 1, line.size(), localSecond);
    } catch (...) {
        // A record that cannot be written is lost; callers never see it.
    }
}

std::uint64_t BoostLogger::effectiveRotationSize(int configured)
{
    return configured < 10 ? defaultRotationSize : static_cast<std::uint64_t>(configured);
}

bool BoostLogger::isChannelLogFile(const std::string& fileName, const std::string& name)
{
    const std::string prefix = name + "_";
    const std::string suffix = ".log";
    if (fileName.size() <= name.size() + 5)
        return false;
    if (fileName.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const auto first = fileName.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    const auto last = fileName.end() - static_cast<std::ptrdiff_t>(suffix.size());
    return std::all_of(first, last, [](unsigned char c) { return std::isdigit(c) != 0; });
}

void BoostLogger::removeOldLogFiles(const std::string& logsFolder, const std::string& name, int keep)
{
    std::error_code ec;
    if (!fs::is_directory(logsFolder, ec))
        return;

    struct Candidate {
        fs::file_time_type written;
        std::string name;
        fs::path path;
    };
    std::vector<Candidate> files;
    for (fs::directory_iterator it(logsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const std::string fileName = it->path().filename().string();
        if (!isChannelLogFile(fileName, name))
            continue;
        const auto written = fs::last_write_time(it->path(), entryError);
        if (entryError)
            continue;
        files.push_back({written, fileName, it->path()});
    }
    if (ec)
        return;

    // Oldest first; equal times in name order (the listing order here).
    std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
        return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    std::size_t count = files.size();
    const std::size_t limit = keep < 0 ? 0 : static_cast<std::size_t>(keep);
    for (const auto& file : files) {
        if (count <= limit)
            break;
        std::error_code removeError;
        if (fs::remove(file.path, removeError) && !removeError)
            --count;
    }
}

void BoostLogger::close() noexcept
{
    try {
        const Impl::Exclusive exclusive(*impl_);
        impl_->active.store(false, std::memory_order_release);
        impl_->failed.store(false, std::memory_order_relaxed);
        impl_->closeFile();
    } catch (...) {
        // Closing never throws to its caller.
    }
}

bool BoostLogger::open(std::string name)
{
    PathManager* paths = PathManager::getInstance();
    {
        std::ifstream mainConfig(paths->getPath("config/joxconfig.xml"));
        if (!mainConfig.is_open())
            return false;
    }

    try {
        name_ = name;
        ConfigReader* config = ConfigReader::getInstance();
        filesNumber_ = config->getInt(ConfigKeys::LogsFilesNumber, false, ConfigSource::User);
        removeOldLogFiles(paths->getPath("logs/"), name_, filesNumber_);

        const std::uint64_t rotationSize =
            effectiveRotationSize(config->getInt(ConfigKeys::LogsRotationSize, false, ConfigSource::User));
        const std::uint64_t files = filesNumber_ > 0 ? static_cast<std::uint64_t>(filesNumber_) : 0;

        const fs::path logsFolder = fs::absolute(paths->getPath("logs"));
        fs::create_directories(logsFolder);
        auto collector = FileCollector::forFolder(logsFolder.string(), rotationSize * files,
                                                  5 * rotationSize * files, files);
        const std::uint32_t counter = collector->scan(name_ + "_");

        const Impl::Exclusive exclusive(*impl_);
        impl_->closeFile();
        impl_->folder = (logsFolder / "").string();
        impl_->prefix = name_ + "_";
        impl_->rotationSize.store(rotationSize, std::memory_order_relaxed);
        impl_->collector = std::move(collector);
        impl_->counter = counter;
        impl_->active.store(true, std::memory_order_release);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace JOX
