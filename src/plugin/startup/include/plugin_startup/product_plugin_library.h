#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class AppContext;
class ConfigParamContainer;
class IParamContainer;

/// What one product adds to the start of its plug-in library. Every
/// function runs inside `ProductPluginLibrary::init`; an exception from one
/// fails that start.
struct ProductLibrarySteps {
    /// The product's name: base of its log's name, named in the start and
    /// end lines of the log.
    std::string name;
    /// The unit hardware type the product's masters expect.
    std::uint8_t hardwareType = 0;
    /// The plug-in menu's items per layout.
    std::map<std::uint32_t, std::vector<std::uint32_t>> menuItems;
    /// Runs before the window platform starts (may be empty).
    std::function<void()> beforeStart;
    /// Makes the product's parameter prototype over `banks` configuration
    /// banks, holding what the product puts before the shared parameters.
    std::function<std::unique_ptr<ConfigParamContainer>(std::uint32_t banks)> makePrototype;
    /// The name the unit shows for an instance's container.
    std::string unitName;
    /// Declares the product's rows into the prototype; throws when the
    /// container refuses one.
    std::function<void(IParamContainer&)> declareTable;
    /// Finishes the prototype after its rows (may be empty).
    std::function<void(ConfigParamContainer&)> afterTable;
    /// Registers the product's own beans, given the finished prototype (may
    /// be empty).
    std::function<void(AppContext&, const ConfigParamContainer&)> registerBeans;
};

/// The once-per-process start and end of a product's plug-in library: the
/// unit runtime and the window platform, the product's log, the plug-in
/// menu, the parameter prototype (the product's parameters, the preset copy
/// and paste commands, the unit name, the product's rows first in
/// declaration order) and the beans every instance takes from the registry:
/// the container factory over the prototype, the constant container, the
/// masters' and servants' factories and the preset holders', besides the
/// product's own.
///
/// `init` does its work only while not yet initialised; a failed run leaves
/// the library uninitialised, so the next call starts over. Exceptions of
/// its steps are logged, never thrown.
///
/// Threads: the thread that loads the library or creates an instance; calls
/// must not overlap (the entry points serialise them).
class ProductPluginLibrary {
public:
    explicit ProductPluginLibrary(ProductLibrarySteps steps);
    ProductPluginLibrary(const ProductPluginLibrary&) = delete;
    ProductPluginLibrary& operator=(const ProductPluginLibrary&) = delete;

    void init();
    /// Undoes `init` (runtime user, registry, window platform, the log files)
    /// while initialised; a failed run leaves it initialised.
    void deinit();
    /// Whether the last `init` completed and no `deinit` followed.
    bool initialized() const { return initialized_; }

    /// Replaces the declaration of the product's rows, for tests that make
    /// a step fail; an empty function restores the product's own.
    void setTableDeclaration(std::function<void(IParamContainer&)> declare);

private:
    std::unique_ptr<ConfigParamContainer> makePrototype() const;
    void registerBeans(std::unique_ptr<ConfigParamContainer> prototype) const;

    ProductLibrarySteps steps_;
    std::function<void(IParamContainer&)> declareOverride_;
    bool initialized_ = false;
};

} // namespace JOX
