/*
 * Maps layout codes to fixed class id pairs; the parameterless getters read the registered
 * layout's entry, so both ids come from one row.
 */
#include <products_meldra/meldra_classes.h>

namespace JOX {

MeldraClassIds classIdsOf(int pluginType)
{
    // Hosts find a saved plug-in by these ids, so they must stay unchanged.
    switch (pluginType) {
    case 0: return {"8ECDE1A2801D498899324B01531FB09F", "553969D0550A4C39BEED73D17FCF2909"};
    case 1:
    case 2: return {"FE907AC9E07D4A75B9DF5EC8FCA54AB3", "51FCFC9F39704D7295CBB5DB56D3E0BA"};
    case 5: return {"9FD5E7C5A9884F0B84842E3434599209", "FAB9EA5E887F4A41B814E403DBEC6DD8"};
    default: return {};
    }
}

std::string getProcessorClassId()
{
    return classIdsOf(RegisteredPluginType).processor;
}

std::string getControllerClassId()
{
    return classIdsOf(RegisteredPluginType).controller;
}

std::string getPluginCategory()
{
    return "Fx";
}

} // namespace JOX
