/*
 * Shortens, wraps and measures text purely through the width function it is given.
 */
#include "text_fit_p.h"

#include <wx/arrstr.h>

#include <algorithm>

namespace JOX {

wxString ellipsizeToWidth(const wxString& text, int available, const TextWidth& width)
{
    if (width(text) <= available)
        return text;
    // Prefixes are tried from the longest down, so the first one that fits is the answer.
    for (size_t k = text.length(); k >= 1; --k) {
        const wxString candidate = text.Left(k) + "...";
        if (width(candidate) <= available)
            return candidate;
    }
    return text;
}

std::vector<wxString> wrapLabel(const wxString& text, int maxWidth, const TextWidth& width)
{
    std::vector<wxString> lines;
    for (const wxString& piece : wxSplit(text, '\n')) {
        wxString line;
        for (const wxString& word : wxSplit(piece, ' ')) {
            const wxString candidate = line.empty() ? word : line + " " + word;
            // Words are added while they fit. At 10 pixels a character and a limit of 60, "ab cd
            // ef" becomes "ab cd" and "ef". The check for an empty line lets an overlong word
            // through without pushing an empty line before it.
            if (width(candidate) > maxWidth && !line.empty()) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

int dropdownListWidth(const std::vector<wxString>& items, int clientWidth, int padding, const TextWidth& width)
{
    int result = clientWidth;
    for (const wxString& item : items)
        result = std::max(result, width(item) + padding);
    return result;
}

} // namespace JOX
