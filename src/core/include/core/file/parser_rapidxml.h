#pragma once

#include <core/file/iparser.h>

#include <functional>
#include <string>

namespace vexo::os {
class IClock;
}

namespace JOX {

namespace detail {
struct XmlDocument;
}

/// `IParser` over one XML file: every operation reads and parses the whole
/// file, every change saves it whole (atomically: a temporary file in the same
/// folder, then a rename, so a reader never sees a half-written file).
///
/// Every change (and the creation of the skeleton) is one read-modify-write
/// under an exclusive lock on the file's lock file (its path + ".lock"), so
/// that programs sharing the file never lose each other's changes. A change
/// waits at most 10 s for the lock, then fails.
/// Never throws; failures are reported by the result. What is wrong with the
/// file itself (unreadable, malformed, nested too deep, no root element or
/// another root than "jox-config") is logged once, naming the file, until
/// the file is sound again.
class ParserRapidXML : public IParser {
public:
    ParserRapidXML();
    /// Waits for the lock of another writer on `lockClock` (which must outlive
    /// the parser).
    explicit ParserRapidXML(vexo::os::IClock& lockClock);

    /// Stores the path and makes sure the file exists: a missing or empty file
    /// gets the skeleton (declaration and empty root "jox-config"). A file that
    /// exists with content but cannot be opened is left untouched.
    void load(const std::string& path);

    [[nodiscard]] bool readAll(std::map<std::string, std::string>& out) override;
    [[nodiscard]] bool getValue(const std::string& key, std::string& value) override;
    [[nodiscard]] bool setValue(const std::string& key, const std::string& value) override;
    [[nodiscard]] bool setValues(const std::vector<std::pair<std::string, std::string>>& pairs) override;
    [[nodiscard]] bool setValueIfMissing(const std::string& key, const std::string& value) override;
    [[nodiscard]] bool removeNode(const std::string& key) override;
    void reportProblems() override;
    std::string problem() const override { return problem_; }

    const std::string& getFilePath() const { return filePath_; }

    /// Whether this module's parsers log what is wrong with their files
    /// (default: they do). A module whose log goes to a program's log (the
    /// unit runtime's own copy of the core) turns it off: the program reads
    /// the same configuration files and names each fault itself, so the log
    /// names it once. The fault is still noted (`problem`). Any thread.
    static void setLogsProblems(bool logs);

    static constexpr const char* rootName = "jox-config";

private:
    /// Reads and parses the file, noting what is wrong with it. False when
    /// there is no document.
    [[nodiscard]] bool read(detail::XmlDocument& doc);
    void noteProblem(std::string problem);
    /// Under the lock: reads the file, applies `modify` and saves when it
    /// returns true.
    [[nodiscard]] bool change(const std::function<bool(detail::XmlDocument&)>& modify);
    [[nodiscard]] bool write(const std::string& key, const std::string& value, bool overwrite);

    vexo::os::IClock* lockClock_;
    bool loaded_ = false;
    std::string filePath_;
    std::string problem_; ///< what is wrong with the file at the last read
    bool problemLogged_ = false;
};

} // namespace JOX
