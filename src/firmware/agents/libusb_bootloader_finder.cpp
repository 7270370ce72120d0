/*
 * Wraps the devices that the USB interface factory opens as bootloader objects that can run
 * control transfers and be stopped. Nothing is found until the factory has been initialized, and
 * an initialized flag makes repeated setup and teardown calls harmless no-ops. Ownership of an
 * opened interface moves from the factory's result into its wrapper, which stops it on destruction
 * at the latest.
 */
#include "agents/libusb_bootloader_finder_p.h"
#include "transport/libusb_control_transfer_p.h"

#include <usb/interface_lib_usb_factory.h>

namespace JOX {

namespace {

/// An interface of the factory, with libusb control transfers on its handle.
class LibusbBootloader : public IUsbBootloader {
public:
    explicit LibusbBootloader(std::unique_ptr<InterfaceLibUSB> interface)
        : interface_(std::move(interface)), transfer_(std::make_shared<LibusbControlTransfer>(interface_->getHandle()))
    {
    }
    ~LibusbBootloader() override { stop(); }

    std::string productName() const override { return interface_->productName(); }
    std::shared_ptr<IDFUControlTransfer> transfer() override { return transfer_; }
    std::uint16_t interfaceNumber() const override
    {
        return static_cast<std::uint16_t>(interface_->interfaceNumber());
    }
    bool stop() override
    {
        if (stopped_)
            return true;
        // Set before the interface is stopped, so a later call, including the one from the
        // destructor, returns true without stopping it a second time, even if the first stop
        // returned false.
        stopped_ = true;
        return interface_->stop();
    }

private:
    // Must stay declared before the transfer, whose initializer takes the handle from this member.
    std::unique_ptr<InterfaceLibUSB> interface_;
    std::shared_ptr<IDFUControlTransfer> transfer_;
    bool stopped_ = false;
};

} // namespace

LibusbBootloaderFinder::LibusbBootloaderFinder() : factory_(std::make_unique<InterfaceLibUSBFactory>()) {}

LibusbBootloaderFinder::~LibusbBootloaderFinder()
{
    destroy();
}

void LibusbBootloaderFinder::initialize()
{
    if (initialized_)
        return;
    factory_->initialize();
    initialized_ = true;
}

void LibusbBootloaderFinder::destroy()
{
    if (!initialized_)
        return;
    factory_->destroy();
    initialized_ = false;
}

std::vector<std::unique_ptr<IUsbBootloader>> LibusbBootloaderFinder::find(const std::vector<std::string>& productNames)
{
    std::vector<std::unique_ptr<IUsbBootloader>> found;
    // An empty list would open every device of the maker's IDs, running
    // units included: the agent reports it and finds nothing.
    if (!initialized_ || productNames.empty())
        return found;
    for (auto& interface : factory_->create(productNames))
        found.push_back(std::make_unique<LibusbBootloader>(std::move(interface)));
    return found;
}

} // namespace JOX
