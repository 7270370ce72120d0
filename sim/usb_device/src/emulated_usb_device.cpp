/*
 * Answers the usbfs requests that libusb makes on one emulated device. umockdev's signals enter
 * through the static callbacks; handleIoctl() passes each request through admit() and dispatches
 * it to one method, which completes it exactly once through succeed() or fail(). A control URB is
 * answered by the model at submission, then waits in its handle's `done` or `flying` queue until
 * it is reaped. The test thread reads the counters and unplugs the device while umockdev's thread
 * serves requests, so handles, queues and counters are touched only under `mutex`, which is
 * released before the model is called.
 */
#include "emulated_usb_device_p.h"

#include <linux/ioctl.h>
// <linux/ioctl.h> must come first.
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>

namespace JOX::sim {

namespace {

// Length of the setup packet at the start of a control URB's buffer; the data stage begins at this
// offset.
constexpr std::size_t SetupSize = 8;

// GLib wants plain functions, so these three callbacks lead back to the Impl that connect() passed
// as a raw pointer. It must therefore stay alive while they are connected.
gboolean onHandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    return static_cast<EmulatedUsbDevice::Impl*>(self)->handleIoctl(client);
}

void onClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    static_cast<EmulatedUsbDevice::Impl*>(self)->clientConnected(client);
}

void onClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    static_cast<EmulatedUsbDevice::Impl*>(self)->clientVanished(client);
}

// Follows the client pointer stored at `offset` in `data` and yields `length` bytes of the memory
// it points to. The GError is dropped, so a null result is the only sign of failure; callers turn
// it into EFAULT.
detail::GRef<UMockdevIoctlData> resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length)
{
    return detail::GRef<UMockdevIoctlData>(umockdev_ioctl_data_resolve(data, offset, length, nullptr));
}

// Completes the ioctl itself with -1 and a positive errno. The outcome of a transfer travels
// separately, as a negative errno in the URB's status.
void fail(UMockdevIoctlClient* client, int error)
{
    umockdev_ioctl_client_complete(client, -1, error);
}

void succeed(UMockdevIoctlClient* client)
{
    umockdev_ioctl_client_complete(client, 0, 0);
}

} // namespace

// A null model is replaced by the passive one, so later code can call `model_` without checking
// it.
EmulatedUsbDevice::Impl::Impl(UsbDeviceDescription description_, std::shared_ptr<UsbDeviceModel> model,
                              std::string sysfsPath_, std::string deviceNode_)
    : description(std::move(description_))
    , sysfsPath(std::move(sysfsPath_))
    , deviceNode(std::move(deviceNode_))
    , handler(umockdev_ioctl_base_new())
    , model_(model ? std::move(model) : std::make_shared<PassiveUsbDeviceModel>())
{
}

// The signals carry a raw `this`, so they go first; `handler` is still alive here because members
// are destroyed after this body.
EmulatedUsbDevice::Impl::~Impl()
{
    disconnect();
}

// Pass the object held in `handler`: disconnect() removes the collected ids from that one.
void EmulatedUsbDevice::Impl::connect(UMockdevIoctlBase* base)
{
    signalIds_.push_back(g_signal_connect(base, "handle-ioctl", G_CALLBACK(onHandleIoctl), this));
    signalIds_.push_back(g_signal_connect(base, "client-connected", G_CALLBACK(onClientConnected), this));
    signalIds_.push_back(g_signal_connect(base, "client-vanished", G_CALLBACK(onClientVanished), this));
}

void EmulatedUsbDevice::Impl::disconnect()
{
    for (gulong id : signalIds_)
        g_signal_handler_disconnect(handler.get(), id);
    // Emptying the list makes a second call harmless, such as the destructor's after an explicit
    // disconnect.
    signalIds_.clear();
}

// The reference may be kept while other handles are added, since inserting into a std::map moves
// no entries. It ends when this client's entry is erased.
detail::ClientState& EmulatedUsbDevice::Impl::stateOf(UMockdevIoctlClient* client)
{
    auto found = clients_.find(client);
    if (found != clients_.end())
        return found->second;
    detail::ClientState& state = clients_[client];
    // The extra reference keeps the key valid: the address cannot be reused by a new client while
    // the entry exists, and pruneClosedClients() can still query it.
    state.client.reset(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
    ++activity.opens;
    return state;
}

void EmulatedUsbDevice::Impl::pruneClosedClients()
{
    // umockdev notices a closed handle but does not signal it reliably: ask.
    bool pruned = false;
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (umockdev_ioctl_client_get_connected(it->first)) {
            ++it;
            continue;
        }
        // erase() returns the next entry, so the loop advances only once here. Dropping the state
        // also drops the handle's claims, queued URBs and client reference.
        it = clients_.erase(it);
        ++activity.closes;
        pruned = true;
    }
    if (pruned)
        activity.claimedInterfaces = claimedByAnyone();
}

// Moves unanswered URBs behind those already completed, keeping the order of submission among
// them. Results already in `done` stay as they are, and admit() still lets the client reap
// everything.
void EmulatedUsbDevice::Impl::markUnplugged()
{
    std::lock_guard<std::mutex> lock(mutex);
    plugged = false;
    // The host controller gives back what was in flight when the device left.
    for (auto& [client, state] : clients_) {
        while (!state.flying.empty()) {
            detail::PendingUrb urb = std::move(state.flying.front());
            state.flying.pop_front();
            urb.status = -ESHUTDOWN;
            urb.actualLength = 0;
            state.done.push_back(std::move(urb));
        }
    }
}

void EmulatedUsbDevice::Impl::clientConnected(UMockdevIoctlClient* client)
{
    std::lock_guard<std::mutex> lock(mutex);
    stateOf(client);
}

// The entry may already be gone through pruneClosedClients(). Counting only a real erase keeps one
// close from being counted twice.
void EmulatedUsbDevice::Impl::clientVanished(UMockdevIoctlClient* client)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Closing a usbfs handle drops its claims and its transfers.
    if (clients_.erase(client) != 0) {
        ++activity.closes;
        activity.claimedInterfaces = claimedByAnyone();
    }
}

// On false the request has already been completed, so the caller must not complete it again.
bool EmulatedUsbDevice::Impl::admit(UMockdevIoctlClient* client, gulong request)
{
    std::lock_guard<std::mutex> lock(mutex);
    pruneClosedClients();
    stateOf(client); // a request may arrive before the connect signal
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    // After a disconnect usbfs fails everything except reaping what is left.
    if (!plugged && !reap) {
        fail(client, ENODEV);
        return false;
    }
    return true;
}

// TRUE tells umockdev that the request was handled here. That holds for refused requests too,
// since each path completes the client before returning.
gboolean EmulatedUsbDevice::Impl::handleIoctl(UMockdevIoctlClient* client)
{
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (!admit(client, request))
        return TRUE;

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        answerCapabilities(client, arg);
        return TRUE;
    case USBDEVFS_SUBMITURB:
        submitUrb(client, arg);
        return TRUE;
    case USBDEVFS_REAPURB:
    // Both reap requests take the same path, which does not wait: an empty queue gives EAGAIN at
    // once.
    case USBDEVFS_REAPURBNDELAY:
        reapUrb(client, arg);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        discardUrb(client, arg);
        return TRUE;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
        claimOrRelease(client, request, arg);
        return TRUE;
    case USBDEVFS_SETINTERFACE:
        selectAlternateSetting(client, arg);
        return TRUE;
    // Accepted without effect: claims, queued URBs and counters stay as they are and the model is
    // not told.
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_RESET:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        succeed(client);
        return TRUE;
    default:
        fail(client, ENOTTY);
        return TRUE;
    }
}

void EmulatedUsbDevice::Impl::answerCapabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    auto caps = resolve(arg, 0, sizeof(std::uint32_t));
    if (!caps) {
        fail(client, EFAULT);
        return;
    }
    // REAP_AFTER_DISCONNECT is a promise kept by admit() and markUnplugged(); change them
    // together.
    const std::uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM
        | USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
    std::memcpy(caps->data, &value, sizeof value);
    succeed(client);
}

void EmulatedUsbDevice::Impl::claimOrRelease(UMockdevIoctlClient* client, gulong request, UMockdevIoctlData* arg)
{
    auto number = resolve(arg, 0, sizeof(unsigned));
    if (!number) {
        fail(client, EFAULT);
        return;
    }
    unsigned value = 0;
    // Copied with memcpy because the resolved data is a plain byte buffer, which need not be read
    // as an unsigned in place.
    std::memcpy(&value, number->data, sizeof value);
    const int error = request == USBDEVFS_CLAIMINTERFACE ? claimInterface(client, value)
                                                         : releaseInterface(client, value);
    if (error != 0)
        fail(client, error);
    else
        succeed(client);
}

void EmulatedUsbDevice::Impl::selectAlternateSetting(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    auto setting = resolve(arg, 0, sizeof(usbdevfs_setinterface));
    if (!setting) {
        fail(client, EFAULT);
        return;
    }
    usbdevfs_setinterface value{};
    std::memcpy(&value, setting->data, sizeof value);
    const int error = setAlternateSetting(client, value.interface, value.altsetting);
    if (error != 0)
        fail(client, error);
    else
        succeed(client);
}

// The ioctl succeeds once the URB is accepted, even if the transfer stalls; the client learns the
// transfer's result when it reaps.
void EmulatedUsbDevice::Impl::submitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    auto urbData = resolve(arg, 0, sizeof(usbdevfs_urb));
    if (!urbData) {
        fail(client, EFAULT);
        return;
    }
    usbdevfs_urb urb{};
    std::memcpy(&urb, urbData->data, sizeof urb);
    // Only endpoint 0 is emulated; other transfer types are refused at submission.
    if (urb.type != USBDEVFS_URB_TYPE_CONTROL || urb.buffer_length < static_cast<int>(SetupSize)) {
        fail(client, EINVAL);
        return;
    }
    auto buffer = resolve(urbData.get(), offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb.buffer_length));
    if (!buffer) {
        fail(client, EFAULT);
        return;
    }

    const std::span<const std::uint8_t> bytes(buffer->data, static_cast<std::size_t>(buffer->data_len));
    const UsbSetupPacket setup = UsbSetupPacket::fromBytes(bytes);
    // The data stage is bounded by both wLength and the room after the setup packet: wLength 64
    // with a 26-byte buffer gives min(64, 18) = 18.
    const std::size_t stage = std::min<std::size_t>(setup.length, bytes.size() - SetupSize);
    const std::span<const std::uint8_t> dataOut = setup.isIn() ? std::span<const std::uint8_t>{}
                                                               : bytes.subspan(SetupSize, stage);

    {
        std::lock_guard<std::mutex> lock(mutex);
        ++activity.controlTransfers;
    }
    // The model runs without the lock: it is only ever called from this thread.
    UsbControlReply reply = model_->controlTransfer(setup, dataOut);
    if (reply.outcome == UsbControlReply::Outcome::Unhandled)
        reply = standardRequest(setup);

    // Status and length start at 0, which is what a NoAnswer URB keeps until discardUrb() or
    // markUnplugged() ends it.
    detail::PendingUrb pending;
    pending.urb = std::move(urbData);
    pending.buffer = std::move(buffer);
    switch (reply.outcome) {
    case UsbControlReply::Outcome::Ack:
        if (setup.isIn()) {
            pending.inData = std::move(reply.data);
            // A device may not return more than was asked: an 18-byte descriptor requested with
            // wLength 9 is cut to 9. A shorter reply keeps its size, and actualLength reports it.
            if (pending.inData.size() > stage)
                pending.inData.resize(stage);
            pending.actualLength = static_cast<int>(pending.inData.size());
        } else {
            pending.actualLength = static_cast<int>(stage);
        }
        break;
    case UsbControlReply::Outcome::NoAnswer:
        break;
    case UsbControlReply::Outcome::Stall:
    // standardRequest() returns only an ack or a stall, so Unhandled does not get this far; it is
    // listed beside Stall to cover the enum.
    case UsbControlReply::Outcome::Unhandled:
        pending.status = -EPIPE;
        break;
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        detail::ClientState& state = stateOf(client);
        // `plugged` is checked again because the test thread may have unplugged the device while
        // the model ran without the lock. A URB put into `flying` after markUnplugged() would
        // never be completed by it.
        if (reply.outcome == UsbControlReply::Outcome::NoAnswer && plugged)
            state.flying.push_back(std::move(pending));
        else {
            if (!plugged) {
                pending.status = -ESHUTDOWN;
                pending.actualLength = 0;
                pending.inData.clear();
            }
            state.done.push_back(std::move(pending));
        }
    }
    succeed(client);
}

// Delivers the oldest completed URB of this handle. With none left the answer is EAGAIN while
// plugged and ENODEV afterwards, which tells the client that nothing more will come.
void EmulatedUsbDevice::Impl::reapUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    detail::PendingUrb pending;
    {
        std::lock_guard<std::mutex> lock(mutex);
        detail::ClientState& state = stateOf(client);
        if (state.done.empty()) {
            fail(client, plugged ? EAGAIN : ENODEV);
            return;
        }
        // Once moved out of the queue the URB belongs to this call alone, so it is filled in below
        // without the lock.
        pending = std::move(state.done.front());
        state.done.pop_front();
    }

    auto* urb = reinterpret_cast<usbdevfs_urb*>(pending.urb->data);
    urb->status = pending.status;
    urb->actual_length = pending.actualLength;
    if (!pending.inData.empty() && pending.buffer) {
        // IN data goes behind the setup packet, which stays intact. actual_length counts the data
        // stage only: 18 returned bytes occupy offsets 8 to 25 and are reported as 18.
        const std::size_t room = static_cast<std::size_t>(pending.buffer->data_len) - SetupSize;
        std::memcpy(pending.buffer->data + SetupSize, pending.inData.data(), std::min(room, pending.inData.size()));
    }
    // Hand the client its own URB pointer back; umockdev writes the changed
    // struct and buffer into the client's memory when the request completes.
    auto pointer = resolve(arg, 0, sizeof(void*));
    if (!pointer) {
        fail(client, EFAULT);
        return;
    }
    umockdev_ioctl_data_set_ptr(pointer.get(), 0, pending.urb.get());
    succeed(client);
}

void EmulatedUsbDevice::Impl::discardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    // Here the argument is the URB's address in the client, not a pointer to a value, so it is
    // read directly rather than resolved and compared with client_addr.
    gulong address = 0;
    std::memcpy(&address, arg->data, std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));

    std::lock_guard<std::mutex> lock(mutex);
    detail::ClientState& state = stateOf(client);
    auto found = std::find_if(state.flying.begin(), state.flying.end(),
                              [&](const detail::PendingUrb& urb) { return urb.urb->client_addr == address; });
    // Only unanswered URBs can be cancelled. One already in `done` gives EINVAL and is still
    // delivered by a reap.
    if (found == state.flying.end()) {
        fail(client, EINVAL);
        return;
    }
    detail::PendingUrb urb = std::move(*found);
    state.flying.erase(found);
    // A cancelled URB is not dropped: it moves to `done` with -ENOENT, and the client has to reap
    // it like any other.
    urb.status = -ENOENT;
    urb.actualLength = 0;
    state.done.push_back(std::move(urb));
    succeed(client);
}

int EmulatedUsbDevice::Impl::claimInterface(UMockdevIoctlClient* client, unsigned number)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!hasInterface(number)) {
            ++activity.failedClaims;
            return ENOENT;
        }
        // Claiming again through the same handle succeeds without asking the model or raising a
        // counter.
        if (stateOf(client).claims.count(number) != 0)
            return 0;
        for (const auto& [other, state] : clients_) {
            if (other != client && state.claims.count(number) != 0) {
                ++activity.failedClaims;
                return EBUSY;
            }
        }
    }
    // The lock is free during the model call. No rival claim can appear meanwhile, because claims
    // are added only below, on the thread that serves the requests.
    const int error = model_->claimInterface(number);
    std::lock_guard<std::mutex> lock(mutex);
    if (error != 0) {
        ++activity.failedClaims;
        return error;
    }
    stateOf(client).claims.insert(number);
    ++activity.claims;
    activity.claimedInterfaces = claimedByAnyone();
    return 0;
}

int EmulatedUsbDevice::Impl::releaseInterface(UMockdevIoctlClient* client, unsigned number)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the handle that holds the claim may release it. If the model then refuses, the
        // claim stays in place.
        if (stateOf(client).claims.count(number) == 0)
            return EINVAL;
    }
    const int error = model_->releaseInterface(number);
    if (error != 0)
        return error;
    std::lock_guard<std::mutex> lock(mutex);
    stateOf(client).claims.erase(number);
    ++activity.releases;
    activity.claimedInterfaces = claimedByAnyone();
    return 0;
}

int EmulatedUsbDevice::Impl::setAlternateSetting(UMockdevIoctlClient* client, unsigned number, unsigned alt)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted before the checks, so refused requests are included.
        ++activity.altSettingRequests;
        if (stateOf(client).claims.count(number) == 0)
            return EINVAL;
        const bool known = std::any_of(description.interfaces.begin(), description.interfaces.end(),
                                       [&](const UsbInterfaceDescription& setting) {
                                           return setting.number == number && setting.altSetting == alt;
                                       });
        if (!known)
            return EINVAL;
    }
    // The chosen setting is not stored here; only the model hears of it.
    return model_->setAlternateSetting(number, alt);
}

// Fallback for requests the model left unhandled. OUT, class and vendor requests stall, and
// replies are returned at full length because submitUrb() cuts them.
UsbControlReply EmulatedUsbDevice::Impl::standardRequest(const UsbSetupPacket& setup) const
{
    constexpr std::uint8_t GetStatus = 0x00;
    constexpr std::uint8_t GetDescriptor = 0x06;
    constexpr std::uint8_t GetConfiguration = 0x08;
    if (setup.type() != UsbSetupPacket::TypeStandard || !setup.isIn())
        return UsbControlReply::stall();

    switch (setup.request) {
    case GetStatus:
        return UsbControlReply::ack({0, 0});
    case GetConfiguration:
        return UsbControlReply::ack({static_cast<std::uint8_t>(description.hasConfiguration ? 1 : 0)});
    case GetDescriptor: {
        // wValue holds the descriptor type in its high byte and the index in its low byte: 0x0302
        // means type 3, index 2, the product string.
        const auto kind = static_cast<std::uint8_t>(setup.value >> 8);
        const auto index = static_cast<std::uint8_t>(setup.value & 0xFF);
        std::vector<std::uint8_t> bytes;
        if (kind == 0x01)
            bytes = description.deviceDescriptor();
        else if (kind == 0x02 && index == 0)
            bytes = description.configurationDescriptor();
        else if (kind == 0x03)
            bytes = description.stringDescriptor(index);
        // An unknown type, a missing string and a device without a configuration all arrive here
        // as an empty vector.
        if (bytes.empty())
            return UsbControlReply::stall();
        return UsbControlReply::ack(std::move(bytes));
    }
    default:
        return UsbControlReply::stall();
    }
}

bool EmulatedUsbDevice::Impl::hasInterface(unsigned number) const
{
    return std::any_of(description.interfaces.begin(), description.interfaces.end(),
                       [&](const UsbInterfaceDescription& setting) { return setting.number == number; });
}

// Rebuilt from all handles instead of edited in place, so claims of a closed handle vanish without
// extra bookkeeping. Call with the lock held.
std::set<unsigned> EmulatedUsbDevice::Impl::claimedByAnyone() const
{
    std::set<unsigned> all;
    for (const auto& [client, state] : clients_)
        all.insert(state.claims.begin(), state.claims.end());
    return all;
}

EmulatedUsbDevice::EmulatedUsbDevice(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
EmulatedUsbDevice::~EmulatedUsbDevice() = default;

// This and the next two getters need no lock: they return members that are const from construction
// on.
const UsbDeviceDescription& EmulatedUsbDevice::description() const
{
    return impl_->description;
}

const std::string& EmulatedUsbDevice::sysfsPath() const
{
    return impl_->sysfsPath;
}

const std::string& EmulatedUsbDevice::deviceNode() const
{
    return impl_->deviceNode;
}

bool EmulatedUsbDevice::isPlugged() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->plugged;
}

// Prunes first, so that handles closed without a signal are counted, and returns a copy that later
// requests do not change.
EmulatedUsbDevice::Activity EmulatedUsbDevice::activity() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pruneClosedClients();
    return impl_->activity;
}

} // namespace JOX::sim
