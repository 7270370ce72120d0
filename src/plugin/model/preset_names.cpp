/*
 * Keeps a name and a category for each bank and configuration in two parallel tables; a pair out
 * of range is ignored by set, and makes get return false with its outputs untouched.
 */
#include <plugin_model/preset_names.h>

#include <utility>

namespace JOX {

void PresetNames::set(std::uint8_t bank, std::uint8_t configuration, std::string name, std::string category)
{
    if (!inRange(bank, configuration))
        return;
    names_[bank][configuration] = std::move(name);
    categories_[bank][configuration] = std::move(category);
}

bool PresetNames::get(std::uint8_t bank, std::uint8_t configuration, std::string& name,
                      std::string& category) const
{
    if (!inRange(bank, configuration))
        return false;
    name = names_[bank][configuration];
    category = categories_[bank][configuration];
    return true;
}

} // namespace JOX
