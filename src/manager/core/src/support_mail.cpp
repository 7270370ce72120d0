/*
 * Prepares a problem report by mail: it makes a report ID from the system clock, builds a mailto
 * link with subject and body filled in, and hands links to the operating system layer. The last ID
 * given out is the one piece of shared state, kept in an atomic so that threads can ask for IDs at
 * the same time.
 */
#include <manager_core/support_mail.h>

#include <core/logger/log.h>
#include <os/open_link.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <ratio>
#include <string_view>

namespace JOX {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// Counts steps of 100 ns since the clock's epoch: 1.5 seconds after it gives 15000000.
std::int64_t ticksOf(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
}

/// `text` with every byte percent-encoded except letters, digits, "-._~"
/// and the characters of `kept`: no field, separator or fragment of the
/// link can come out of a value.
std::string percentEncoded(const std::string& text, std::string_view kept)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // In the worst case each byte becomes three characters, so the text never has to grow again.
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The 0x80 limit keeps locale-dependent letters out, so the bytes of a UTF-8 umlaut are
        // encoded whatever the locale.
        const bool plain = (byte < 0x80 && std::isalnum(byte) != 0) ||
                           std::string_view("-._~").find(c) != std::string_view::npos ||
                           kept.find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
            continue;
        }
        // High half first, then low half: a carriage return, 0x0D, becomes "%0D".
        encoded += '%';
        encoded += hex[byte >> 4];
        encoded += hex[byte & 0x0F];
    }
    return encoded;
}

} // namespace

// The same time point gives the same text; makeReportId() is the one that avoids repeats.
std::string reportIdAt(std::chrono::system_clock::time_point time)
{
    return std::to_string(ticksOf(time));
}

std::string makeReportId()
{
    // Starts at the lowest value so that the first call keeps its clock reading.
    static std::atomic<std::int64_t> last{INT64_MIN};
    std::int64_t now = ticksOf(std::chrono::system_clock::now());
    std::int64_t previous = last.load();
    // A second run in the same 100 ns (or after the clock stepped back) must
    // not reuse a staging folder or a package name.
    do {
        // With 500 given out last and a clock reading of 480, the new ID is 501. A failed exchange
        // loads the current value into previous, so the next pass compares against what another
        // thread has just stored.
        if (now <= previous)
            now = previous + 1;
    } while (!last.compare_exchange_weak(previous, now));
    return std::to_string(now);
}

std::string supportMailLink(const std::string& address, const std::string& reportId, const std::string& packagePath)
{
    const std::string body = "IMPORTANT: Please remember to attach created diagnostics file: \r\n" + packagePath +
                             "\r\n\r\n Describe the PROBLEM: \r\n\r\n If possible provide REPRODUCTION STEPS: "
                             "\r\n\r\n";
    // Only the address keeps its "@". An "&" in the package path becomes "%26" and so stays part
    // of the body.
    return "mailto:" + percentEncoded(address, "@") + "?subject=" +
           percentEncoded("Lorvenix Problem Report " + reportId, "") + "&body=" + percentEncoded(body, "");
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
    // Reached only if the result is none of the three cases above.
    return false;
}

} // namespace JOX
