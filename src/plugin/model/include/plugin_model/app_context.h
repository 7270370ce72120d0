#pragma once

#include <core/singleton_jox.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace JOX {

/// Keys of the beans a plug-in build registers.
namespace BeanKeys {
inline constexpr const char* ParamContainer = "JOX_GLOBAL_PARAM_CONTAINER_ID";
inline constexpr const char* ConstantParamContainer = "JOX_GLOBAL_CONSTANT_PARAM_CONTAINER_ID";
inline constexpr const char* GenericParams = "JOX_GLOBAL_GENERIC_PARAMS_ID";
inline constexpr const char* PluginMaster = "JOX_GLOBAL_PLUGIN_MASTER_ID";
inline constexpr const char* PluginServant = "JOX_GLOBAL_PLUGIN_SERVANT_ID";
inline constexpr const char* PresetHolder = "JOX_GLOBAL_PRESET_HOLDER_ID";
inline constexpr const char* ParamLinker = "JOX_GLOBAL_PARAM_LINKER_ID";
inline constexpr const char* SampleRateConverter = "JOX_GLOBAL_SAMPLE_RATE_CONVERTER_ID";
inline constexpr const char* ParamConverter = "JOX_GLOBAL_PARAM_CONVERTER_ID";
inline constexpr const char* ParamBinaryConverter = "JOX_GLOBAL_PARAM_BINARY_CONVERTER_ID";
// Reserved: nothing is stored under these.
inline constexpr const char* Editor = "JOX_GLOBAL_EDITOR_ID";
inline constexpr const char* Processor = "JOX_GLOBAL_PROCESSOR_ID";
inline constexpr const char* ConnectionManager = "JOX_GLOBAL_CONNECTION_MANAGER_ID";
inline constexpr const char* TriggerContainer = "JOX_GLOBAL_TRIGGER_CONTAINER_ID";
inline constexpr const char* IdGenerator = "JOX_GLOBAL_IDGENERATOR_ID";
inline constexpr const char* StereoPluginMapper = "JOX_GLOBAL_STEREO_PLUGIN_MAPPER_ID";
inline constexpr const char* ApplicationManager = "JOX_GLOBAL_APPLICATION_MANAGER_ID";
} // namespace BeanKeys

/// The process-wide registry of a plug-in build's shared objects ("beans"):
/// the product layer registers them once at module load, the plug-in core
/// looks them up by key and by the interface it expects.
///
/// Every operation may be called from any thread (one mutex guards the map).
/// The registry owns every bean; `getBean` hands out a borrowed pointer that
/// stays valid until the key is replaced or `clear` runs, so beans are
/// registered before instances exist and cleared after they are gone.
class AppContext : public SingletonJOX<AppContext> {
public:
    AppContext() = default;
    virtual ~AppContext();

    /// The process-wide instance (created on first use).
    static AppContext& get() { return *getInstance(); }

    /// Stores `bean` under `key` as a T, deleting a bean registered there
    /// before. Throws std::invalid_argument("bean is null") for a null bean,
    /// leaving the map unchanged.
    template <class T>
    void registerBean(const std::string& key, std::unique_ptr<T> bean)
    {
        if (!bean)
            throw std::invalid_argument("bean is null");
        auto info = std::make_unique<BeanInfo<T>>(std::move(bean));
        std::unique_ptr<AbstractInfo> previous;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto& slot = beans_[key];
            previous = std::move(slot);
            slot = std::move(info);
        }
        // The replaced bean is deleted outside the lock: its destructor may
        // use the registry.
    }

    /// The bean stored under `key`, borrowed. Throws std::runtime_error with
    /// "bean_not_found: <key>" when absent, or with the mismatch text naming
    /// both types when the bean was registered as another type.
    template <class T>
    T* getBean(const std::string& key) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = beans_.find(key);
        if (found == beans_.end())
            throw std::runtime_error("bean_not_found: " + key);
        if (auto* info = dynamic_cast<BeanInfo<T>*>(found->second.get()))
            return info->bean.get();
        throw std::runtime_error(key + ": requested type (" + typeid(T).name() + ") is different than " +
                                 " registered type (" + found->second->type->name() + ")");
    }

    /// The bean under `key` as a T, or null when absent or of another type.
    template <class T>
    T* findBean(const std::string& key) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = beans_.find(key);
        if (found == beans_.end())
            return nullptr;
        auto* info = dynamic_cast<BeanInfo<T>*>(found->second.get());
        return info != nullptr ? info->bean.get() : nullptr;
    }

    /// Deletes every bean and empties the registry.
    void clear();

private:
    struct AbstractInfo {
        explicit AbstractInfo(const std::type_info* t)
            : type(t)
        {
        }
        virtual ~AbstractInfo() = default;
        const std::type_info* type;
    };

    template <class T>
    struct BeanInfo : AbstractInfo {
        explicit BeanInfo(std::unique_ptr<T> b)
            : AbstractInfo(&typeid(T))
            , bean(std::move(b))
        {
        }
        std::unique_ptr<T> bean;
    };

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<AbstractInfo>> beans_;
};

} // namespace JOX
