#include "runtime_link/runtime_dfu_connection_manager_p.h"
#include "runtime_link/runtime_dfu_element_p.h"
#include "runtime_link/runtime_dfu_sender_p.h"

#include <runtime/iconnection_manager.h>
#include <runtime/iunit_element.h>
#include <runtime/iunit_proxy.h>
#include <unit/reply_messages.h>

namespace JOX {

RuntimeDFUSender::RuntimeDFUSender(std::shared_ptr<IUnitProxy> proxy) : proxy_(std::move(proxy)) {}

bool RuntimeDFUSender::send(IMessage& message)
{
    return proxy_ && proxy_->send(message);
}

std::optional<bool> RuntimeDFUSender::sendAndWait(IMessage& message, std::uint32_t timeoutMs)
{
    if (!proxy_)
        return std::nullopt;
    const std::shared_ptr<IReplyMessage> reply = proxy_->sendAndWait(message, timeoutMs);
    if (!reply)
        return std::nullopt;
    return reply->getResult() == 1;
}

void RuntimeDFUSender::startApplication(std::uint32_t elementId)
{
    if (proxy_)
        proxy_->startApplication(elementId);
}

bool RuntimeDFUSender::unitGone() const
{
    return proxy_ && !proxy_->isValid();
}

RuntimeDFUElement::RuntimeDFUElement(std::shared_ptr<IUnitElement> element) : element_(std::move(element)) {}

std::shared_ptr<IDFUSender> RuntimeDFUElement::getSender()
{
    if (!element_)
        return nullptr;
    std::shared_ptr<IUnitProxy> proxy = element_->getSender();
    if (!proxy)
        return nullptr;
    return std::make_shared<RuntimeDFUSender>(std::move(proxy));
}

std::shared_ptr<const DFUTunnelReply> RuntimeDFUElement::request(IMessage& message, std::uint32_t timeoutMs)
{
    if (!element_)
        return nullptr;
    const std::shared_ptr<TunnelReply> part = element_->request(message, timeoutMs);
    if (!part)
        return nullptr;
    auto reply = std::make_shared<DFUTunnelReply>();
    reply->status = part->getTunnelStatus();
    reply->partIndex = part->getPartIndex();
    reply->partCount = part->getPartCount();
    if (part->getDataLength() > 0)
        reply->data.assign(part->getData(), part->getData() + part->getDataLength());
    return reply;
}

RuntimeDFUConnectionManager::RuntimeDFUConnectionManager(IConnectionManager* manager) : manager_(manager) {}

std::shared_ptr<IDFUElement> RuntimeDFUConnectionManager::getElement(std::uint32_t elementId)
{
    std::shared_ptr<IUnitElement> element;
    if (manager_ == nullptr || !manager_->getElement(element, elementId) || !element)
        return nullptr;
    return std::make_shared<RuntimeDFUElement>(std::move(element));
}

std::shared_ptr<IDFUSender> RuntimeDFUConnectionManager::getProxy(std::uint32_t elementId)
{
    std::shared_ptr<IUnitProxy> proxy;
    if (manager_ == nullptr || !manager_->getProxy(proxy, elementId) || !proxy)
        return nullptr;
    return std::make_shared<RuntimeDFUSender>(std::move(proxy));
}

} // namespace JOX
