#pragma once

#include "transport/idfu_element_p.h"

#include <memory>

namespace JOX {

class IUnitElement;

/// The DFU library's view of a unit's element in the runtime's connection
/// manager: its sender and the tunnelled IN requests. Shares the element;
/// same threads as the element.
class RuntimeDFUElement : public IDFUElement {
public:
    explicit RuntimeDFUElement(std::shared_ptr<IUnitElement> element);

    /// The element's sender wrapped in a `RuntimeDFUSender`; empty when the
    /// unit cannot be reached.
    std::shared_ptr<IDFUSender> getSender() override;
    [[nodiscard]] std::shared_ptr<const DFUTunnelReply> request(IMessage& message, std::uint32_t timeoutMs) override;

private:
    std::shared_ptr<IUnitElement> element_;
};

} // namespace JOX
