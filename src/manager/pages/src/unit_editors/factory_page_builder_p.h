#pragma once
// The one builder of the factory-parameter pages: it turns a model's page
// description (manager_factory_pages) into controls on the ADVANCED panel and
// registers them in the model's editor. It creates every field of the page
// first, channel by channel in parameter order (the fifteen pages share one
// parent, so creation order is the keyboard's order), then the labels and
// sizers of the layout tree, then the check boxes.

#include <manager_factory_pages/page_description.h>

#include <wx/colour.h>
#include <wx/valtext.h>

class wxSizer;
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

} // namespace FactoryPageBuilder
} // namespace JOX
