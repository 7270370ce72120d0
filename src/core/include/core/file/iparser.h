#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace JOX {

/// An XML document addressed by key paths ("/jox-config/logs/level"): the
/// value of a key is the text of the last element on the path.
/// Implementations are not thread-safe; their owner serialises calls.
class IParser {
public:
    virtual ~IParser() = default;
    /// Adds every leaf of the document to `out` (existing keys are kept).
    /// True once the document has been loaded at least once.
    [[nodiscard]] virtual bool readAll(std::map<std::string, std::string>& out) = 0;
    /// True when the element exists; `value` receives its text.
    [[nodiscard]] virtual bool getValue(const std::string& key, std::string& value) = 0;
    /// Creates missing elements on the path, sets the text and saves.
    [[nodiscard]] virtual bool setValue(const std::string& key, const std::string& value) = 0;
    /// Writes every pair on one parse and saves once; the last pair's result.
    [[nodiscard]] virtual bool setValues(const std::vector<std::pair<std::string, std::string>>& pairs) = 0;
    /// As `setValue`, but an existing element is left alone (false).
    [[nodiscard]] virtual bool setValueIfMissing(const std::string& key, const std::string& value) = 0;
    /// Removes the element with everything below it and saves.
    [[nodiscard]] virtual bool removeNode(const std::string& key) = 0;
    /// Logs what is wrong with the file (unreadable, malformed, another kind
    /// of document), once while it stays so; a fault found before the log
    /// was open is logged now.
    virtual void reportProblems() = 0;
    /// What was wrong with the file at the last read (the logged text); empty
    /// when it was sound.
    virtual std::string problem() const = 0;
};

} // namespace JOX
