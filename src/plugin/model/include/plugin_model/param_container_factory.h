#pragma once

#include <plugin_model/copy_factory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_container.h>

#include <cstdint>
#include <memory>

namespace JOX {

/// Owns the prototype container and makes every plug-in instance's container
/// as a copy of it. The copy is a plain `ParamContainer` with the
/// prototype's descriptions (mappers cloned), values and closed registration.
/// The prototype is given to the prototype itself (`setPrototype`), so that
/// the editor preferences an instance saves update it; once the factory is
/// gone they update nothing. `create` may run on any thread (the prototype
/// locks itself).
class ParamContainerFactory : public CopyFactory<IParamContainer, ParamContainer> {
public:
    explicit ParamContainerFactory(std::unique_ptr<ParamContainer> prototype);

    /// The number of config banks the configuration asks for
    /// ("core/config-banks" of the user configuration; 0, absent or not a
    /// number gives 1, above 40 or negative gives 40): what the product
    /// layer gives the prototype it builds. Reads the configuration file.
    static std::uint32_t configuredBankCount();
};

} // namespace JOX
