#pragma once
// The one builder of the factory-parameter pages: it turns a model's page
// description (manager_factory_pages) into controls on the ADVANCED panel and
// registers them in the model's editor. It creates every field of the page
// first, channel by channel in parameter order (the fifteen pages share one
// parent, so creation order is the keyboard's order), then the labels and
// sizers of the layout tree, then the check boxes.

#include <manager_factory_pages/page_description.h>
#include <unit_config/factory_fields.h>

#include <wx/colour.h>
#include <wx/valtext.h>

#include <map>
#include <string>
#include <vector>

class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace JOX {

class DefaultHWConfigBase;

namespace FactoryPageBuilder {

/// Window id of every parameter field and of the check boxes; the frame
/// routes their edits to the page's APPLY and CANCEL buttons.
inline constexpr int FieldId = 6099;
inline constexpr int SwitchId = 6102;

/// Builds `page` on `parent`, registers fields, marks and check boxes in
/// `editor` and returns the page's vertical sizer (hidden). UI thread.
wxSizer* build(DefaultHWConfigBase& editor, const FactoryPages::PageDescription& page, wxWindow* parent);

/// The toolkit's sizer flags of a description's item flags.
int sizerFlags(std::uint32_t flags);

/// The character filter of a field taking `chars`.
wxTextValidator validatorFor(FactoryPages::Chars chars);

/// The text colour of a field that holds an acceptable value.
wxColour fieldTextColour();
/// The text colour of a field whose value was not sent or not taken.
wxColour refusedTextColour();
/// The fill a field shows for a moment when it refuses a key.
wxColour refusedFillColour();

/// The width a field needs to show texts whole in its own font (the toolkit
/// adds the field's frame and padding), cached per set of texts: every
/// field of a page has the page's font.
class FieldWidths {
public:
    int widthFor(wxTextCtrl* field, const std::vector<std::string>& texts);

private:
    std::map<std::vector<std::string>, int> widths_;
};

/// A parameter field of `look` on `parent` (hidden when the page never
/// shows it, disabled when it is not used): as wide as the longest value of
/// `range` in its font, 30 x 20 at least; a key or a paste past its length is
/// refused visibly.
wxTextCtrl* makeField(wxWindow* parent, const FactoryPages::FieldDescription& look, const ValueRange& range,
                      FieldWidths& widths);

} // namespace FactoryPageBuilder
} // namespace JOX
