// The developer update override (config/swupgrade.xml) of arbitrary content.
// Besides never crashing or hanging, the reader keeps its contract: a failure
// is reported exactly once, and a success names an installer that the
// download address ends with.
#include <fuzz_support/fuzz_file.h>

#include <core/version_keeper.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "swupgrade.xml");
    JOX::InstallerInfo info;
    std::vector<std::string> reports;
    const bool read =
        JOX::readDevUpgradeConfig(path, info, [&](const std::string& line) { reports.push_back(line); });
    if (!read) {
        if (reports.size() != 1)
            std::abort();
        return 0;
    }
    const std::string& url = info.downloadUrl;
    const std::string& file = info.installerFileName;
    if (file.empty() || info.versionText.empty() || url.size() <= file.size() ||
        url.compare(url.size() - file.size(), file.size(), file) != 0)
        std::abort();
    return 0;
}
