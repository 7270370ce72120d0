#pragma once

#include <map>
#include <memory>
#include <string>

namespace JOX {

class IParser;

/// An XML file with a cache of its key/value pairs, so that most reads never
/// touch the disk. Not thread-safe: the owner serialises calls.
class XMLParser {
public:
    explicit XMLParser(const std::string& path);
    ~XMLParser();

    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    /// With `readDocument` the file is asked and the cache updated; otherwise
    /// the cache alone answers. `value` receives the text or the empty text.
    [[nodiscard]] bool getValue(const std::string& key, std::string& value, bool readDocument);
    /// A copy of the cache.
    std::map<std::string, std::string> getAll() const;
    /// Writes the value, then reloads the cache from the file.
    [[nodiscard]] bool setValue(const std::string& key, const std::string& value);
    /// Writes the value only when the element is missing; reloads on success.
    [[nodiscard]] bool setValueIfMissing(const std::string& key, const std::string& value);
    /// Refills the cache from the file.
    void reload();

    IParser& parser() { return *parser_; }

private:
    std::unique_ptr<IParser> parser_;
    std::map<std::string, std::string> cache_;
};

} // namespace JOX
