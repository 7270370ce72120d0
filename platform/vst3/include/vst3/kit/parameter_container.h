#pragma once
// The parameter objects an edit controller shows the host, in index order.

#include <vst3/kit/parameter.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace Steinberg::Vst {

class ParameterContainer {
public:
    /// Takes ownership; answers the parameter, or null (and deletes it) when
    /// its id is taken already.
    Parameter* addParameter(Parameter* parameter);
    /// Adds a plain Parameter described by `info`.
    Parameter* addParameter(const ParameterInfo& info);
    /// Null when no parameter has the id or the index.
    Parameter* getParameter(ParamID id) const;
    Parameter* getParameterByIndex(int32 index) const;
    int32 getParameterCount() const { return static_cast<int32>(params_.size()); }
    void removeAll();

private:
    std::vector<std::unique_ptr<Parameter>> params_;
    std::unordered_map<ParamID, std::size_t> indexOf_;
};

} // namespace Steinberg::Vst
