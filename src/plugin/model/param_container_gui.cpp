// Saving and clearing the editor layout preferences of a plug-in type.
#include <plugin_model/param_container.h>

#include "gui_preference_keys_p.h"
#include "numeric_p.h"

#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <plugin_model/app_context.h>
#include <plugin_model/ifactory.h>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

std::string ParamContainer::guiPreferencePrefix() const
{
    return detail::guiPreferencePrefix(detail::truncToInt32(getPlainValue(ParamIds::PluginType)));
}

IParamContainer* ParamContainer::prototypeContainer()
{
    try {
        auto* factory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
        return factory != nullptr ? factory->getPrototype() : nullptr;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "GUI preferences: no prototype container to update. Exception: " << e.what());
    }
    return nullptr;
}

bool ParamContainer::saveGuiPreferences()
{
    std::string prefix;
    std::array<double, GuiDefaultCount> prototypeValues{};
    std::array<std::string, GuiDefaultCount> texts;
    {
        Lock lock(mutex_);
        prefix = guiPreferencePrefix();
        for (std::size_t i = 0; i < GuiDefaultCount; ++i) {
            const double plain = getPlainValue(detail::guiPreferenceKeys[i].id);
            if (i < detail::GuiScaleKey) {
                texts[i] = std::to_string(detail::truncToInt32(plain));
                prototypeValues[i] = plain;
            } else if (i == detail::GuiScaleKey) {
                texts[i] = std::to_string(detail::truncToInt32(plain * 100.0));
                prototypeValues[i] = plain;
            } else {
                // A switch that is off is saved as -1: 0 reads as "nothing saved".
                const bool on = plain != 0.0;
                texts[i] = on ? "1" : "-1";
                prototypeValues[i] = on ? 1.0 : 0.0;
            }
        }
    }
    bool saved = true;
    auto* reader = ConfigReader::getInstance();
    for (std::size_t i = 0; i < GuiDefaultCount; ++i)
        saved = reader->setValue(prefix + detail::guiPreferenceKeys[i].suffix, texts[i], ConfigSource::Gui) && saved;
    if (!saved)
        JOX_LOG(LogLevel::Error, "Saving GUI preferences under " << prefix << " failed.");

    if (IParamContainer* prototype = prototypeContainer(); prototype != nullptr) {
        const auto prototypeLock = prototype->lockState();
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setPlainValue(detail::guiPreferenceKeys[i].id, prototypeValues[i]);
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setDefaultValue(detail::guiPreferenceKeys[i].id, prototypeValues[i]);
    }
    return saved;
}

bool ParamContainer::clearGuiPreferences()
{
    std::string prefix;
    {
        Lock lock(mutex_);
        prefix = guiPreferencePrefix();
    }
    auto* reader = ConfigReader::getInstance();
    // Nothing saved is not a failure: the key is simply absent afterwards.
    const bool cleared = reader->removeKey(prefix, ConfigSource::Gui) ||
                         reader->getValue(prefix + detail::guiPreferenceKeys[0].suffix, true, ConfigSource::Gui).empty();
    if (!cleared)
        JOX_LOG(LogLevel::Error, "Clearing GUI preferences under " << prefix << " failed.");

    if (IParamContainer* prototype = prototypeContainer(); prototype != nullptr) {
        const auto prototypeLock = prototype->lockState();
        const std::array<double, GuiDefaultCount> builtIn = getGuiDefaults();
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setPlainValue(detail::guiPreferenceKeys[i].id, builtIn[i]);
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setDefaultValue(detail::guiPreferenceKeys[i].id, builtIn[i]);
    }
    return cleared;
}

} // namespace JOX
