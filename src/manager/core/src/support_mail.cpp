#include <manager_core/support_mail.h>

#include <core/logger/log.h>
#include <os/open_link.h>

#include <atomic>
#include <cstdint>
#include <ratio>

namespace JOX {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

std::int64_t ticksOf(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
}

} // namespace

std::string reportIdAt(std::chrono::system_clock::time_point time)
{
    return std::to_string(ticksOf(time));
}

std::string makeReportId()
{
    static std::atomic<std::int64_t> last{INT64_MIN};
    std::int64_t now = ticksOf(std::chrono::system_clock::now());
    std::int64_t previous = last.load();
    // A second run in the same 100 ns (or after the clock stepped back) must
    // not reuse a staging folder or a package name.
    do {
        if (now <= previous)
            now = previous + 1;
    } while (!last.compare_exchange_weak(previous, now));
    return std::to_string(now);
}

std::string supportMailLink(const std::string& address, const std::string& reportId, const std::string& packagePath)
{
    std::string link = "mailto:" + address + "?subject=Lorvenix Problem Report " + reportId +
                       "&body=IMPORTANT: Please remember to attach created diagnostics file: %0D%0A" + packagePath +
                       "%0D%0A%0D%0A Describe the PROBLEM: %0D%0A%0D%0A If possible provide REPRODUCTION STEPS: "
                       "%0D%0A%0D%0A";
    std::string encoded;
    encoded.reserve(link.size() + 64);
    for (char c : link) {
        if (c == ' ')
            encoded += "%20";
        else
            encoded += c;
    }
    return encoded;
}

bool openUrl(const std::string& url)
{
    switch (vexo::os::openLink(url)) {
    case vexo::os::OpenResult::Started:
        return true;
    case vexo::os::OpenResult::Refused:
        JOX_LOG(LogLevel::Warning, "JOX::openUrl: the link was not opened (not an http, https or mailto link): "
                                       << url);
        return false;
    case vexo::os::OpenResult::Failed:
        JOX_LOG(LogLevel::Warning, "JOX::openUrl: no program could be started to open the link: " << url);
        return false;
    }
    return false;
}

} // namespace JOX
