#include "aax_fixtures.h"

#include <products_crestor/crestor_parameter_table.h>

#include <plugin_model/config_param_container.h>
#include <plugin_model/default_parameter_config.h>

#include <map>

namespace vexo::test::crestor {

namespace {

std::map<std::uint32_t, std::string> productIdentifiers()
{
    JOX::ConfigParamContainer table(JOX::ConnectionParamOptions{}, 3, std::map<int, JOX::GuiLayoutDefaults>{}, 0, 2);
    std::map<std::uint32_t, std::string> names;
    if (!JOX::RVelmaraParameters::declare(table))
        return names;
    for (const auto& description : table.getParameterConfigs())
        if (description.getId() >= 0 &&
            static_cast<std::uint32_t>(description.getId()) < JOX::RVelmaraParameters::HostParameterCount)
            names[static_cast<std::uint32_t>(description.getId())] = description.getShortName();
    return names;
}

} // namespace

std::vector<std::string> aaxProductParameterIds()
{
    std::vector<std::string> ids;
    for (const auto& [id, name] : productIdentifiers())
        ids.push_back(name);
    return ids;
}

std::string aaxIdentifierOf(std::uint32_t id)
{
    const auto names = productIdentifiers();
    const auto found = names.find(id);
    return found != names.end() ? found->second : std::string();
}

} // namespace vexo::test::crestor
