/*
 * Answers configuration reads and writes from three XML files, each chosen by a source number.
 * Construction makes one parser per file and then copies seeded keys from the main file into the
 * user file. A read of the user source falls back to the main file and then to the built-in
 * default, while the GUI source stands alone. mutex_ guards sources_ and the parsers; lookup and
 * seedUserFile do not lock and count on their caller holding it.
 */
#include <core/file/config_reader.h>

#include <core/file/config_keys.h>
#include <core/file/parser_rapidxml.h>
#include <core/file/path_manager.h>
#include <core/file/xml_parser.h>
#include <core/logger/log.h>
#include <core/number_text.h>

namespace JOX {

int atoiLike(const std::string& text)
{
    // The range passed is that of int, so the cast loses nothing: 3000000000 is clamped to
    // 2147483647 first.
    return static_cast<int>(clampLeadingInteger(text, NumberRange::of<int>()));
}

const char* ConfigReader::sourceFileName(int source)
{
    switch (source) {
    case ConfigSource::Main: return "config/joxconfig.xml";
    case ConfigSource::User: return "config/joxconfig_user.xml";
    case ConfigSource::Gui: return "config/joxconfig_gui.xml";
    default: return "";
    }
}

ConfigReader::ConfigReader()
{
    setUp(*PathManager::getInstance());
}

ConfigReader::ConfigReader(const PathManager& paths)
{
    setUp(paths);
}

ConfigReader::~ConfigReader() = default;

void ConfigReader::setUp(const PathManager& paths)
{
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        for (int source : {ConfigSource::Gui, ConfigSource::User, ConfigSource::Main}) {
            const std::string path = paths.getPath(sourceFileName(source));
            // The right side is evaluated before operator[] runs, so a parser that throws leaves
            // no entry with a null pointer. Files set up before it stay usable, and the other
            // methods treat the missing one as not found.
            sources_[source] = Source{path, std::make_shared<XMLParser>(path)};
        }
        seedUserFile();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

void ConfigReader::seedUserFile()
{
    auto main = sources_.find(ConfigSource::Main);
    auto user = sources_.find(ConfigSource::User);
    if (main == sources_.end() || user == sources_.end())
        return;
    const auto pairs = main->second.parser->getAll();
    IParser& userFile = user->second.parser->parser();
    // The main file's values are copied, not the table's defaults. A key that contains two seeded
    // table keys is tried twice; the second try finds it already set.
    for (const auto& [key, value] : pairs) {
        for (const auto& info : ConfigKeys::allKeys()) {
            // False when the user already has the key, or when the file
            // cannot take it (logged by the parser); seeding goes on.
            if (info.seeded && key.find(info.key) != std::string::npos)
                (void)userFile.setValueIfMissing(key, value);
        }
    }
    // Seeding wrote through the inner parser(), so the XMLParser around it is reloaded afterwards,
    // as in removeKey.
    user->second.parser->reload();
}

bool ConfigReader::lookup(int source, const std::string& path, bool readDocument, std::string& value)
{
    auto found = sources_.find(source);
    if (found == sources_.end())
        return false;
    return found->second.parser->getValue(path, value, readDocument);
}

std::string ConfigReader::getValue(const std::string& key, bool readDocument, int source)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string path = root + key;
    std::string value;
    switch (source) {
    case ConfigSource::User:
        if (lookup(ConfigSource::User, path, readDocument, value))
            return value;
        [[fallthrough]];
    case ConfigSource::Main:
        if (lookup(ConfigSource::Main, path, readDocument, value))
            return value;
        // The table holds keys without the root prefix, so the bare key is passed, not path.
        return getDefaultValue(key);
    case ConfigSource::Gui:
        // A key missing from the GUI file gives empty text, even when the table has a default for
        // it.
        return lookup(ConfigSource::Gui, path, readDocument, value) ? value : std::string();
    default:
        return {};
    }
}

int ConfigReader::getInt(const std::string& key, bool readDocument, int source)
{
    // No lock here: getValue takes mutex_, which is not recursive, so holding it already would
    // deadlock.
    return atoiLike(getValue(key, readDocument, source));
}

bool ConfigReader::setValue(const std::string& key, const std::string& value, int source)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sources_.find(source);
    if (found == sources_.end())
        return false;
    // Changes the named file only. A value written to Main stays hidden from User reads while the
    // user file has the same key.
    return found->second.parser->setValue(root + key, value);
}

bool ConfigReader::removeKey(const std::string& key, int source)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sources_.find(source);
    if (found == sources_.end())
        return false;
    const bool removed = found->second.parser->parser().removeNode(root + key);
    found->second.parser->reload();
    return removed;
}

std::map<std::string, std::string> ConfigReader::getAllKeys(int source) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sources_.find(source);
    return found == sources_.end() ? std::map<std::string, std::string>() : found->second.parser->getAll();
}

void ConfigReader::reportFileProblems()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [source, file] : sources_)
        file.parser->parser().reportProblems();
}

std::string ConfigReader::fileProblem(int source) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sources_.find(source);
    return found == sources_.end() ? std::string() : found->second.parser->parser().problem();
}

std::string ConfigReader::getDefaultValue(const std::string& key)
{
    for (const auto& info : ConfigKeys::allKeys())
        if (key == info.key)
            return info.defaultValue;
    return {};
}

std::string ConfigReader::getSourcePath(int source) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sources_.find(source);
    return found == sources_.end() ? std::string() : found->second.path;
}

} // namespace JOX
