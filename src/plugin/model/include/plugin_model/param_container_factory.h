#pragma once

#include <plugin_model/copy_factory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_container.h>

namespace JOX {

/// Owns the prototype container and makes every plug-in instance's container
/// as a copy of it. The copy is a plain `ParamContainer` with the
/// prototype's descriptions (mappers cloned), values and closed registration.
/// `create` may run on any thread (the prototype locks itself).
class ParamContainerFactory : public CopyFactory<IParamContainer, ParamContainer> {
public:
    explicit ParamContainerFactory(std::unique_ptr<ParamContainer> prototype);
};

} // namespace JOX
