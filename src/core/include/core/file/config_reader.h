#pragma once

#include <core/singleton_jox.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace JOX {

class PathManager;
class XMLParser;

/// Configuration sources: the three files in the config folder.
namespace ConfigSource {
inline constexpr int Main = 0; ///< "config/joxconfig.xml"
inline constexpr int User = 1; ///< "config/joxconfig_user.xml": user reads fall back to Main, then the default
inline constexpr int Gui = 2;  ///< "config/joxconfig_gui.xml": no fallback, no default
} // namespace ConfigSource

/// Layered XML configuration read by key path below "/jox-config/".
///
/// Construction loads the three files (creating missing ones when the config
/// folder exists) and seeds the user file from the main file. All reads and
/// writes are serialised by one mutex; writes replace the file atomically.
class ConfigReader : public SingletonJOX<ConfigReader> {
public:
    /// Uses the files below the process's data folder.
    ConfigReader();
    /// Uses the files below the data folder of `paths`.
    explicit ConfigReader(const PathManager& paths);
    virtual ~ConfigReader();

    /// The value of `key`: see `ConfigSource`. With `readDocument` the file is
    /// parsed again first; otherwise only its cache is consulted.
    std::string getValue(const std::string& key, bool readDocument, int source);
    /// `getValue` converted like atoi; the empty text gives 0.
    int getInt(const std::string& key, bool readDocument, int source);
    /// Writes the value into the source's file only. True when saved.
    [[nodiscard]] bool setValue(const std::string& key, const std::string& value, int source);
    /// Removes the element at `key` with everything below it from the
    /// source's file and refreshes its cache. True when something was removed
    /// and the file saved.
    [[nodiscard]] bool removeKey(const std::string& key, int source);

    /// Every leaf key of the source's file (as cached) with its text: full
    /// '/'-separated element paths from the root, each attribute of an
    /// element written as an item "name=value" after the element's name
    /// ("/jox-config/plugins/plugin/HWType=24/HWVersion=1/vst3"). Sorted by
    /// key; empty for an unknown source.
    std::map<std::string, std::string> getAllKeys(int source) const;

    /// Logs what is wrong with each configuration file (damaged, another
    /// kind of document, unreadable), once per start: the files are read
    /// before the log is open, so startCoreServices calls this once it is.
    void reportFileProblems();
    /// What is wrong with a source's file as of its last read (the text the
    /// log names it with); empty when it is sound or the source unknown.
    std::string fileProblem(int source) const;

    /// The built-in default of a known key; the empty text otherwise.
    static std::string getDefaultValue(const std::string& key);

    /// Full path of a source's file (empty for an unknown source).
    std::string getSourcePath(int source) const;

    static constexpr const char* root = "/jox-config/";
    static const char* sourceFileName(int source);

private:
    struct Source {
        std::string path;
        std::shared_ptr<XMLParser> parser;
    };

    void setUp(const PathManager& paths);
    void seedUserFile();
    [[nodiscard]] bool lookup(int source, const std::string& path, bool readDocument, std::string& value);

    mutable std::mutex mutex_;
    std::map<int, Source> sources_;
};

/// atoi: optional blanks and sign, then the leading decimal digits; 0 when
/// there are none. Saturates instead of overflowing.
int atoiLike(const std::string& text);

} // namespace JOX
