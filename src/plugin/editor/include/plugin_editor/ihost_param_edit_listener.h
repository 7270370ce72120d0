#pragma once

#include <cstdint>

namespace JOX {

/// The editor host's say over an edit gesture: true means the host side
/// takes the gesture and the editor passes nothing on. UI thread.
class IHostParamEditListener {
public:
    virtual ~IHostParamEditListener() = default;
    virtual bool onHostParamEdit(std::uint32_t paramId, bool editing) = 0;
};

} // namespace JOX
