#pragma once
// Where a log call stands in its source, as the call's line shows it. The
// JOX_LOG macros (<core/logger/log.h>) work it out when the call is
// compiled, so that a line copies its location field whole instead of
// searching the path and formatting the number each time.

#include <cstddef>
#include <string_view>

namespace JOX {

/// The file-name part of a source path: what follows the last '/' or '\'.
constexpr std::string_view sourceFileName(std::string_view path)
{
    // One backward scan of a short name: library calls cost more here,
    // right after the previous line's write(2), than the characters do.
    std::size_t start = path.size();
    while (start > 0 && path[start - 1] != '/' && path[start - 1] != '\\')
        --start;
    return path.substr(start);
}

struct LogSite {
    /// The width of a line's location field, "file.cpp:12" and its padding.
    static constexpr std::size_t locationWidth = 30;

    std::string_view file; ///< the file-name part of the path
    int line = 0;
    /// Whether "file.cpp:12" fits the field (and the line is not negative);
    /// a longer one pushes the text to the right.
    bool fits = false;
    /// When it fits: the field padded with spaces, the space after it and
    /// one more, so that a line copies it as two 16-byte moves.
    char location[32]{};

    constexpr LogSite(std::string_view path, int sourceLine) : file(sourceFileName(path)), line(sourceLine)
    {
        char digits[10]{};
        std::size_t digitCount = 0;
        for (unsigned rest = static_cast<unsigned>(sourceLine); sourceLine >= 0 && digitCount < sizeof digits;
             rest /= 10) {
            digits[digitCount++] = static_cast<char>('0' + rest % 10);
            if (rest < 10)
                break;
        }
        fits = sourceLine >= 0 && file.size() + 1 + digitCount <= locationWidth;
        for (char& c : location)
            c = ' ';
        if (!fits)
            return;
        std::size_t at = 0;
        for (const char c : file)
            location[at++] = c;
        location[at++] = ':';
        while (digitCount > 0)
            location[at++] = digits[--digitCount];
    }
};

} // namespace JOX
