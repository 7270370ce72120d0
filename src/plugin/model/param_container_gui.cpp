// Saving and clearing the editor layout preferences of a plug-in type.
#include <plugin_model/param_container.h>

#include "numeric_p.h"

#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <plugin_model/app_context.h>
#include <plugin_model/ifactory.h>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Key suffixes below the plug-in type's prefix, in the order of
// ParamContainer::guiParameterIds.
constexpr std::array<const char*, ParamContainer::GuiDefaultCount> guiKeySuffixes = {
    "/x",         "/y",         "/x-mono",         "/y-mono",        "/x-classic", "/y-classic",   "/x-mono-classic",
    "/y-mono-classic", "/scaling-factor", "/draw-plot", "/draw-plot-mono", "/draw-eq-plot", "/ui-mode"};

constexpr std::size_t ScaleIndex = 8;
constexpr std::size_t FirstSwitchIndex = 9;

} // namespace

std::string ParamContainer::guiPreferencePrefix() const
{
    return "plugin-specific/plugin-type=" + std::to_string(detail::truncToInt32(getPlainValue(ParamIds::PluginType)));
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
            const double plain = getPlainValue(guiParameterIds[i]);
            if (i < ScaleIndex) {
                texts[i] = std::to_string(detail::truncToInt32(plain));
                prototypeValues[i] = plain;
            } else if (i == ScaleIndex) {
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
        saved = reader->setValue(prefix + guiKeySuffixes[i], texts[i], ConfigSource::Gui) && saved;
    if (!saved)
        JOX_LOG(LogLevel::Error, "Saving GUI preferences under " << prefix << " failed.");

    if (IParamContainer* prototype = prototypeContainer(); prototype != nullptr) {
        const auto prototypeLock = prototype->lockState();
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setPlainValue(guiParameterIds[i], prototypeValues[i]);
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setDefaultValue(guiParameterIds[i], prototypeValues[i]);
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
                         reader->getValue(prefix + guiKeySuffixes[0], true, ConfigSource::Gui).empty();
    if (!cleared)
        JOX_LOG(LogLevel::Error, "Clearing GUI preferences under " << prefix << " failed.");

    if (IParamContainer* prototype = prototypeContainer(); prototype != nullptr) {
        const auto prototypeLock = prototype->lockState();
        const std::array<double, GuiDefaultCount> builtIn = getGuiDefaults();
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setPlainValue(guiParameterIds[i], builtIn[i]);
        for (std::size_t i = 0; i < GuiDefaultCount; ++i)
            prototype->setDefaultValue(guiParameterIds[i], builtIn[i]);
    }
    return cleared;
}

} // namespace JOX
