#pragma once
// Private to the test bed: the usbfs request handler of one emulated device.

#include <sim_usb_device/emulated_usb_device.h>
#include <sim_usb_device/usb_device_model.h>

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace JOX::sim {

namespace detail {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

/// A URB that the host submitted and has not reaped yet.
struct PendingUrb {
    GRef<UMockdevIoctlData> urb;    ///< the client's struct usbdevfs_urb
    GRef<UMockdevIoctlData> buffer; ///< its buffer: setup packet + data stage
    int status = 0;                 ///< 0 or a negative errno, as usbfs reports it
    int actualLength = 0;           ///< data-stage bytes transferred
    std::vector<std::uint8_t> inData;
};

/// What one open handle (one usbfs client) holds.
struct ClientState {
    GRef<UMockdevIoctlClient> client; ///< held so that its state can be asked
    std::set<unsigned> claims;
    std::deque<PendingUrb> done;   ///< ready to be reaped, oldest first
    std::deque<PendingUrb> flying; ///< waiting for an answer that never comes
};

} // namespace detail

class EmulatedUsbDevice::Impl {
public:
    Impl(UsbDeviceDescription description, std::shared_ptr<UsbDeviceModel> model, std::string sysfsPath,
         std::string deviceNode);
    ~Impl();

    /// Connects the handler's signals; the handler is attached by the test bed.
    void connect(UMockdevIoctlBase* handler);
    void disconnect();

    /// From the test thread: ends pending transfers and fails every later request.
    void markUnplugged();

    gboolean handleIoctl(UMockdevIoctlClient* client);
    void clientConnected(UMockdevIoctlClient* client);
    void clientVanished(UMockdevIoctlClient* client);
    /// Forgets handles that were closed (their claims and transfers go too). Lock held.
    void pruneClosedClients();

    const UsbDeviceDescription description;
    const std::string sysfsPath;
    const std::string deviceNode;
    detail::GRef<UMockdevIoctlBase> handler;

    mutable std::mutex mutex; // guards everything below
    bool plugged = true;
    EmulatedUsbDevice::Activity activity;

private:
    /// Notes the client; false (the request failed with ENODEV) when the
    /// device is gone and the request is not a reap.
    bool admit(UMockdevIoctlClient* client, gulong request);
    void answerCapabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void claimOrRelease(UMockdevIoctlClient* client, gulong request, UMockdevIoctlData* arg);
    void selectAlternateSetting(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void submitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void reapUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void discardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    int claimInterface(UMockdevIoctlClient* client, unsigned number);
    int releaseInterface(UMockdevIoctlClient* client, unsigned number);
    int setAlternateSetting(UMockdevIoctlClient* client, unsigned number, unsigned alt);
    UsbControlReply standardRequest(const UsbSetupPacket& setup) const;
    bool hasInterface(unsigned number) const;
    std::set<unsigned> claimedByAnyone() const;

    /// The state of a handle, created on its first sight. Lock held.
    detail::ClientState& stateOf(UMockdevIoctlClient* client);

    std::shared_ptr<UsbDeviceModel> model_;

    std::map<UMockdevIoctlClient*, detail::ClientState> clients_;
    std::vector<gulong> signalIds_;
};

} // namespace JOX::sim
