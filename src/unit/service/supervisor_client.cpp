/*
 * Passes incoming supervisor messages to one listener over the inherited connection, until stop
 * detaches that listener.
 */
#include <unit/supervisor_client.h>

#include <unit/inter_process_helper.h>

namespace JOX {

SupervisorClient::SupervisorClient(ISupervisorClientReceiver* listener, std::chrono::milliseconds connectTimeout)
    : InterProcessBase(connectTimeout), listener_(listener)
{
    // Whether it worked is asked with checkConnection.
    (void)initializeBaseCon(getPort());
}

SupervisorClient::~SupervisorClient()
{
    // Joins the receiving thread while onMessage and the members it uses still exist.
    stop();
}

void SupervisorClient::stop()
{
    stopping_ = true;
    {
        std::lock_guard<std::mutex> lock(listenerLock_);
        listener_ = nullptr;
    }
    // Called with listenerLock_ released, because the thread being joined may be waiting for it in
    // onMessage.
    InterProcessBase::stop();
}

std::uint32_t SupervisorClient::getPort()
{
    return InterProcessHelper::getSupervisorPort();
}

void SupervisorClient::onMessage(const InterProcessHeader* header, const char* payload, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(listenerLock_);
    if (listener_ != nullptr && !stopping_)
        listener_->onSupervisorMessage(header, payload, length);
}

} // namespace JOX
