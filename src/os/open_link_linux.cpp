/*
 * Checks a link or a local path and, when it passes, hands it to xdg-open in a child process.
 * openLink and openFolder each run their own check first and answer Refused, with nothing started,
 * when it fails. After that launchOpener answers Started or Failed; Started tells only that the
 * opener was launched, since the child is detached and its exit code is not read here.
 */
#include <os/open_link.h>

#include <os/child_process.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace vexo::os {

namespace {

// Far beyond any link the programs show; a longer text is not a link.
constexpr std::size_t MaxLinkLength = 8192;

bool hasControlCharacters(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // would count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool isOpenableLink(std::string_view link)
{
    if (link.empty() || link.size() > MaxLinkLength || hasControlCharacters(link) ||
        link.find(' ') != std::string_view::npos)
        return false;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (startsWithNoCase(link, scheme)) {
            const auto rest = link.substr(scheme.size());
            return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
        }
    }
    // 7 is the length of "mailto:", so at least one character must follow it.
    return startsWithNoCase(link, "mailto:") && link.size() > 7;
}

bool isOpenablePath(const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.size() > MaxLinkLength || hasControlCharacters(path))
        return false;
    // With an error_code a missing path is reported through ec instead of an exception. status
    // follows symbolic links, so a link to a folder counts as a folder.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && (std::filesystem::is_directory(status) || std::filesystem::is_regular_file(status));
}

// The link reaches xdg-open as its only argument; it cannot start with '-'
// (checked above), so it is never taken for an option.
OpenResult launchOpener(const std::string& target)
{
    auto opener = ChildProcess::spawn({.program = "xdg-open", .arguments = {target}, .searchPath = true});
    if (!opener.started())
        return OpenResult::Failed;
    opener.detach();
    return OpenResult::Started;
}

} // namespace

OpenResult openLink(const std::string& link)
{
    return isOpenableLink(link) ? launchOpener(link) : OpenResult::Refused;
}

OpenResult openFolder(const std::string& path)
{
    return isOpenablePath(path) ? launchOpener(path) : OpenResult::Refused;
}

} // namespace vexo::os
