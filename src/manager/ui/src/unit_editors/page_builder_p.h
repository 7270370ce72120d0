#pragma once
// INTERIM page builder of the factory-parameter editors: one table row per
// model makes every page (C x P numeric fields, the unsigned and pair tables,
// the unit switches). It stands in for the per-model page builders, which
// later become data of their own; the editors do not depend on how a page
// looks, only on what it registers in them.

#include <cstdint>

#include <wx/colour.h>

class wxSizer;
class wxWindow;

namespace JOX {

class DefaultHWConfigBase;

namespace FactoryPageBuilder {

/// Window id of every parameter field and of the unit switch boxes.
inline constexpr int FieldId = 6099;
inline constexpr int SwitchId = 6102;

/// Creates the page of `hwType` on `parent`, registers fields, tables and
/// switches in `editor` and returns the page's vertical sizer. UI thread.
wxSizer* build(DefaultHWConfigBase& editor, std::uint16_t hwType, wxWindow* parent);

/// The text colour of a field that holds an acceptable value.
wxColour fieldTextColour();

} // namespace FactoryPageBuilder
} // namespace JOX
