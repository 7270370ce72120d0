#pragma once

#include <plugin_model/simple_log_param_mapper.h>

namespace JOX {

/// The logarithmic scale whose texts read "OFF" at exactly the minimum; other
/// texts are whole numbers truncated toward zero.
class SimpleLogParamMapperWithOff : public SimpleLogParamMapper {
public:
    using SimpleLogParamMapper::SimpleLogParamMapper;

    void getTextFromPlain(double plain, std::string& text) const override;
    std::unique_ptr<IParamMapper> clone() const override;
};

} // namespace JOX
