#include <sim_usb_device/usb_testbed.h>

#include "emulated_usb_device_p.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace JOX::sim {

namespace {

std::string threeDigits(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03u", value);
    return text;
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

/// The sysfs record of a device, in umockdev's text form. Attribute values
/// end with a newline as sysfs writes them ("\\n" in the record).
std::string sysfsRecord(const UsbDeviceDescription& d, const std::string& devicePath, const std::string& node)
{
    std::vector<std::uint8_t> descriptors = d.deviceDescriptor();
    const std::vector<std::uint8_t> configuration = d.configurationDescriptor();
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());

    std::ostringstream record;
    record << "P: " << devicePath << "\n"
           << "N: " << node.substr(std::string("/dev/").size()) << "\n"
           << "E: SUBSYSTEM=usb\n"
           << "E: DEVTYPE=usb_device\n"
           << "E: DRIVER=usb\n"
           << "E: BUSNUM=" << threeDigits(d.busNumber) << "\n"
           << "E: DEVNUM=" << threeDigits(d.address) << "\n"
           << "E: DEVNAME=" << node << "\n"
           << "A: busnum=" << unsigned(d.busNumber) << "\\n\n"
           << "A: devnum=" << unsigned(d.address) << "\\n\n"
           << "A: bConfigurationValue=" << (d.hasConfiguration ? "1" : "") << "\\n\n"
           << "A: speed=" << d.speed << "\\n\n"
           << "H: descriptors=" << hex(descriptors) << "\n";
    return record.str();
}

// umockdev's ioctl thread lives as long as the process and reads the
// environment, while finalizing a umockdev test bed unsets UMOCKDEV_DIR: the
// two race (glibc's environment is not thread-safe). So one umockdev test bed
// serves the whole process; a UsbTestbed empties it instead of finalizing it,
// and its folder is removed at exit.
//
// Creating the test bed starts that thread and only then sets UMOCKDEV_DIR.
// Adding a variable reallocates the environment array under a reader's feet;
// replacing an existing one only swaps one entry. So the variable exists
// before the thread does.
UMockdevTestbed* processTestbed()
{
    static UMockdevTestbed* const testbed = [] {
        ::setenv("UMOCKDEV_DIR", "", 0);
        UMockdevTestbed* created = umockdev_testbed_new();
        if (created == nullptr)
            throw std::runtime_error("umockdev: cannot create the test bed");
        static char* root = umockdev_testbed_get_root_dir(created);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        return created;
    }();
    return testbed;
}

std::atomic<bool> bedInUse{false};

} // namespace

class UsbTestbed::Impl {
public:
    UMockdevTestbed* testbed = nullptr; // the process's; never finalized
    bool inMock = false;
    std::vector<std::unique_ptr<EmulatedUsbDevice>> devices;
    /// Devices whose node still has a handler attached (plugged or not).
    std::vector<EmulatedUsbDevice*> attached;
};

UsbTestbed::UsbTestbed()
    : impl_(std::make_unique<Impl>())
{
    if (bedInUse.exchange(true))
        throw std::logic_error("only one UsbTestbed may exist at a time");
    try {
        // The test bed must exist before asking: creating it sets up the mock root.
        impl_->testbed = processTestbed();
    } catch (...) {
        bedInUse = false;
        throw;
    }
    impl_->inMock = umockdev_in_mock_environment() != FALSE;
}

UsbTestbed::~UsbTestbed()
{
    for (EmulatedUsbDevice* device : impl_->attached) {
        umockdev_testbed_detach_ioctl(impl_->testbed, device->deviceNode().c_str(), nullptr);
        device->impl_->disconnect();
    }
    impl_->attached.clear();
    umockdev_testbed_clear(impl_->testbed);
    impl_->devices.clear();
    bedInUse = false;
}

bool UsbTestbed::inMockEnvironment() const
{
    return impl_->inMock;
}

EmulatedUsbDevice& UsbTestbed::addDevice(const UsbDeviceDescription& requested, std::shared_ptr<UsbDeviceModel> model)
{
    UsbDeviceDescription description = requested;
    if (description.busNumber == 0)
        throw std::invalid_argument("USB bus numbers start at 1");

    auto plugged = [&](std::uint8_t bus, std::uint8_t address) {
        return std::any_of(impl_->devices.begin(), impl_->devices.end(), [&](const auto& device) {
            return device->isPlugged() && device->description().busNumber == bus
                && device->description().address == address;
        });
    };
    if (description.address == 0) {
        std::uint8_t address = 2; // address 1 belongs to the root hub
        while (address <= 127 && plugged(description.busNumber, address))
            ++address;
        description.address = address;
    }
    if (description.address < 1 || description.address > 127)
        throw std::invalid_argument("USB addresses are 1..127");
    if (plugged(description.busNumber, description.address))
        throw std::invalid_argument("USB address already in use on this bus");

    const unsigned port = description.port != 0 ? description.port : description.address;
    const std::string devicePath = "/devices/usb" + std::to_string(description.busNumber) + "/"
        + std::to_string(description.busNumber) + "-" + std::to_string(port);
    const std::string node = "/dev/bus/usb/" + threeDigits(description.busNumber) + "/" + threeDigits(description.address);
    for (const auto& device : impl_->devices) {
        if (device->isPlugged() && device->sysfsPath() == "/sys" + devicePath)
            throw std::invalid_argument("USB port already in use on this bus");
    }

    // A node can carry one handler: an unplugged device at the same address gives its node up.
    auto previous = std::find_if(impl_->attached.begin(), impl_->attached.end(),
                                 [&](EmulatedUsbDevice* device) { return device->deviceNode() == node; });
    if (previous != impl_->attached.end()) {
        umockdev_testbed_detach_ioctl(impl_->testbed, node.c_str(), nullptr);
        (*previous)->impl_->disconnect();
        impl_->attached.erase(previous);
    }

    auto impl = std::make_unique<EmulatedUsbDevice::Impl>(description, std::move(model), "/sys" + devicePath, node);
    EmulatedUsbDevice::Impl* raw = impl.get();
    std::unique_ptr<EmulatedUsbDevice> device(new EmulatedUsbDevice(std::move(impl)));
    raw->connect(raw->handler.get());

    // The handler goes on the node before the device appears, so that a
    // libusb that sees the device can open it at once.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, node.c_str(), raw->handler.get(), &error)) {
        std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev: cannot attach to " + node + ": " + message);
    }
    impl_->attached.push_back(device.get());
    const std::string record = sysfsRecord(description, devicePath, node);
    if (!umockdev_testbed_add_from_string(impl_->testbed, record.c_str(), &error)) {
        std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev: cannot add " + devicePath + ": " + message);
    }
    impl_->devices.push_back(std::move(device));
    return *impl_->devices.back();
}

void UsbTestbed::unplug(EmulatedUsbDevice& device)
{
    if (!device.isPlugged())
        return;
    device.impl_->markUnplugged();
    umockdev_testbed_uevent(impl_->testbed, device.sysfsPath().c_str(), "remove");
    umockdev_testbed_remove_device(impl_->testbed, device.sysfsPath().c_str());
}

void UsbTestbed::removeDeviceNode(EmulatedUsbDevice& device)
{
    gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
    const std::string path = std::string(root) + device.deviceNode();
    g_free(root);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("cannot remove " + path);
}

std::vector<EmulatedUsbDevice*> UsbTestbed::devices() const
{
    std::vector<EmulatedUsbDevice*> all;
    for (const auto& device : impl_->devices)
        all.push_back(device.get());
    return all;
}

} // namespace JOX::sim
