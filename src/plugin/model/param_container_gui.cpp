// The container's side of the editor layout preferences: it reads its own
// layout values under its lock, the preferences part does the file work.
#include <plugin_model/param_container.h>

#include "numeric_p.h"

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

// The fraction is cut off, not rounded. An unregistered PluginType gives 0, as getPlainValue
// answers 0.0 for it.
std::int32_t ParamContainer::pluginType() const
{
    return detail::truncToInt32(getPlainValue(ParamIds::PluginType));
}

std::array<double, ParamContainer::GuiDefaultCount> ParamContainer::getGuiDefaults() const
{
    Lock lock(mutex_);
    return editorPreferences_.builtInValues();
}

// Replaces the built-in values that clearGuiPreferences passes on; the layout parameters
// themselves are not written here.
void ParamContainer::setGuiDefaults(const std::array<double, GuiDefaultCount>& values)
{
    Lock lock(mutex_);
    editorPreferences_.setBuiltInValues(values);
}

// Everything needed is copied under the lock and the saving runs after it is released, so slow
// file work does not block other users of the container. The shared pointer keeps the prototype
// alive meanwhile.
bool ParamContainer::saveGuiPreferences()
{
    std::int32_t type = 0;
    EditorPreferences::Values plainValues{};
    std::shared_ptr<IParamContainer> prototype;
    {
        Lock lock(mutex_);
        type = pluginType();
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            plainValues[i] = getPlainValue(EditorPreferences::parameterIds[i]);
        prototype = editorPreferences_.prototype();
    }
    return EditorPreferences::save(type, plainValues, prototype.get());
}

// Works like saveGuiPreferences, but hands over the built-in values in place of the current ones.
bool ParamContainer::clearGuiPreferences()
{
    std::int32_t type = 0;
    EditorPreferences::Values builtIn{};
    std::shared_ptr<IParamContainer> prototype;
    {
        Lock lock(mutex_);
        type = pluginType();
        builtIn = editorPreferences_.builtInValues();
        prototype = editorPreferences_.prototype();
    }
    return EditorPreferences::clear(type, builtIn, prototype.get());
}

} // namespace JOX
