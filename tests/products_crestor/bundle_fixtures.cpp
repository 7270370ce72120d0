#include "bundle_fixtures.h"

#include <products_crestor/crestor_classes.h>

#include <test_support/temp_data_folder.h>

#include <vst3/kit/fuid.h>

#include <filesystem>

namespace vexo::test::crestor {

namespace {

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

std::vector<Steinberg::int8> processorClass()
{
    Steinberg::FUID id;
    (void)id.fromString(JOX::getProcessorClassId().c_str());
    return std::vector<Steinberg::int8>(id.data(), id.data() + 16);
}

std::size_t startCount()
{
    return occurrences(readTextFile(dataFolder() + "logs/jox_sa_boot.log"), "[BOOT] AppView::initializeSlint...");
}

std::size_t endCount()
{
    namespace fs = std::filesystem;
    std::size_t count = 0;
    const fs::path logs = dataFolder() + "logs";
    if (!fs::is_directory(logs))
        return 0;
    for (const auto& entry : fs::directory_iterator(logs))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("vtCrestor", 0) == 0)
            count += occurrences(readTextFile(entry.path().string()), "Module vtCrestor UNLOADED");
    return count;
}

} // namespace vexo::test::crestor
