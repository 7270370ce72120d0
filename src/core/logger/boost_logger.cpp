#include <core/logger/boost_logger.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/path_manager.h>

#include <boost/filesystem.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/logger.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace keywords = boost::log::keywords;

namespace JOX {

namespace {
constexpr std::uint64_t defaultRotationSize = 10485760;
BOOST_LOG_ATTRIBUTE_KEYWORD(recordTag, "Tag", int)
} // namespace

struct BoostLogger::Impl {
    // Every record of this channel carries the constant attribute "Tag" with
    // the channel number; each channel's sink accepts only its own tag.
    logging::sources::logger_mt source;
};

BoostLogger::BoostLogger(int type) : impl_(std::make_unique<Impl>()), type_(type)
{
    impl_->source.add_attribute("Tag", logging::attributes::constant<int>(type));
}

BoostLogger::~BoostLogger() = default;

void BoostLogger::write(int /*level*/, const std::string& line)
{
    try {
        logging::record record = impl_->source.open_record();
        if (record) {
            logging::record_ostream stream(record);
            stream << line;
            stream.flush();
            impl_->source.push_record(std::move(record));
        }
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
    namespace fs = std::filesystem;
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

        const std::string pattern = paths->getPath("logs/" + name_ + "_%N.log");
        const std::uint64_t rotationSize =
            effectiveRotationSize(config->getInt(ConfigKeys::LogsRotationSize, false, ConfigSource::User));
        const std::uint64_t files = filesNumber_ > 0 ? static_cast<std::uint64_t>(filesNumber_) : 0;

        auto backend = boost::make_shared<sinks::text_file_backend>(
            keywords::file_name = pattern, keywords::rotation_size = rotationSize,
            keywords::time_based_rotation = sinks::file::rotation_at_time_point(12, 0, 0),
            keywords::open_mode = std::ios_base::out | std::ios_base::app, keywords::auto_flush = true,
            keywords::auto_newline_mode = sinks::insert_if_missing, keywords::enable_final_rotation = false);

        const boost::filesystem::path logsFolder(paths->getPath("logs"));
        boost::filesystem::create_directories(logsFolder);
        backend->set_file_collector(sinks::file::make_collector(
            keywords::target = logsFolder, keywords::max_size = rotationSize * files,
            keywords::min_free_space = 5 * rotationSize * files, keywords::max_files = files));
        backend->scan_for_files(sinks::file::scan_matching, true);

        auto sink = boost::make_shared<sinks::synchronous_sink<sinks::text_file_backend>>(backend);
        sink->set_filter(recordTag == type_);
        logging::core::get()->add_sink(sink);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace JOX
