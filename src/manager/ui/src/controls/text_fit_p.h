#pragma once
// Fitting text into the own controls, with the text measure passed in so
// that the rules can be checked without fonts.

#include <wx/string.h>

#include <functional>
#include <vector>

namespace JOX {

/// Width in pixels of a text in the control's font.
using TextWidth = std::function<int(const wxString&)>;

/// `text` when it fits `available`; else its longest prefix followed by
/// "..." that fits; else (not even one character fits) the whole text.
wxString ellipsizeToWidth(const wxString& text, int available, const TextWidth& width);

/// Lines no wider than `maxWidth`: split at line breaks, then at spaces
/// (the toolkit's split with its backslash escape); a word wider than the
/// limit stands alone; empty pieces give no line.
std::vector<wxString> wrapLabel(const wxString& text, int maxWidth, const TextWidth& width);

/// The drop-down's list width: at least `clientWidth`, and every item's
/// width plus `padding`.
int dropdownListWidth(const std::vector<wxString>& items, int clientWidth, int padding, const TextWidth& width);

} // namespace JOX
