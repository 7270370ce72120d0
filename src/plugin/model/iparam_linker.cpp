/*
 * Gives the list forms of both calls by copying the caller's changes into a map, running the
 * overload that takes a map, and storing the map back in the list.
 */
#include <plugin_model/iparam_linker.h>

namespace JOX {

// Linkers that only know the map form: the list goes through a map.

bool IParamLinker::processChange(const ParamChangeRequest& request, const IParamContainer& container,
                                 LinkedChanges& changes, INotifyManager* notifyManager, bool& handledBySelection)
{
    auto map = changes.toMap();
    const bool result = processChange(request, container, map, notifyManager, handledBySelection);
    // Written back even when the result is false, so whatever the map overload changed still
    // reaches the caller.
    changes.assign(map);
    return result;
}

bool IParamLinker::applyUnitModeParam(std::uint32_t id, double value, const IParamContainer& container,
                                      LinkedChanges& changes)
{
    auto map = changes.toMap();
    const bool result = applyUnitModeParam(id, value, container, map);
    changes.assign(map);
    return result;
}

} // namespace JOX
