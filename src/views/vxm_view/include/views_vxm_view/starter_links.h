#pragma once
// Where the getting-started cards lead: the support FAQ and five videos, in
// card order, from the user configuration (the FAQ shares the setting of
// the installation procedure's FAQ link), each with our default where the
// setting is empty.

#include <views_vxm_view/export.h>

#include <array>
#include <string>

namespace JOX::views {

struct LinkSetting {
    const char* key;
    const char* fallback;
};

/// FAQ, "How to Integrate", "Firmware Upgrade", "Advanced Mixing with
/// vtRandel", "Vocal Production with vt52", "Voltrine in vtLuvern".
VXM_VIEW_EXPORT const std::array<LinkSetting, 6>& gettingStartedLinkSettings();

/// The six links as the user configuration gives them now. Any thread.
VXM_VIEW_EXPORT std::array<std::string, 6> gettingStartedLinks();

} // namespace JOX::views
