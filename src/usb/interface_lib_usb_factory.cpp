/*
 * Finds attached USB devices by vendor and product id and returns an opened interface object for
 * each match that initializes. The caller runs initialize() first, which takes a reference on the
 * libusb context, then create() as often as needed, and finally destroy(), which gives the
 * reference back. A non-null context_ marks that the reference is held, and the other methods test
 * it.
 */
#include <usb/interface_lib_usb_factory.h>

#include <usb/context_lib_usb.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <libusb.h>

namespace JOX {

InterfaceLibUSBFactory::InterfaceLibUSBFactory(ContextLibUSB& context)
    : contextService_(context)
{
}

InterfaceLibUSBFactory::InterfaceLibUSBFactory()
    : InterfaceLibUSBFactory(ContextLibUSB::getInstance())
{
}

InterfaceLibUSBFactory::~InterfaceLibUSBFactory()
{
    if (context_ != nullptr) {
        JOX_LOG(LogLevel::Error, "Factory is at dtor, but destroy hansn't been called!");
        // Fallback that gives the context reference back when the owner skipped destroy().
        destroy();
    }
}

const std::vector<UsbDeviceId>& InterfaceLibUSBFactory::builtInDevices()
{
    static const std::vector<UsbDeviceId> ids{
        {0x16D0, 0x091A, 0, 0},
        {0x37EE, 0x0001, 0, 0},
    };
    return ids;
}

void InterfaceLibUSBFactory::initialize()
{
    JOX_TRACE_SCOPE("JOX::InterfaceLibUSBFactory::initialize", LogLevel::Info);
    if (context_ != nullptr)
        return; // already holds its reference
    context_ = contextService_.aquireCtx();
}

void InterfaceLibUSBFactory::destroy()
{
    JOX_TRACE_SCOPE("JOX::InterfaceLibUSBFactory::destroy", LogLevel::Info);
    // Release only what initialize() acquired, so a second destroy() leaves the reference count
    // alone.
    if (context_ != nullptr)
        contextService_.release();
    context_ = nullptr;
}

std::vector<std::unique_ptr<InterfaceLibUSB>> InterfaceLibUSBFactory::create(std::vector<std::string> productNames)
{
    return create(builtInDevices(), std::move(productNames));
}

std::vector<std::unique_ptr<InterfaceLibUSB>> InterfaceLibUSBFactory::create(const std::vector<UsbDeviceId>& ids,
                                                                             std::vector<std::string> productNames)
{
    JOX_LOG_CHANNEL(LogChannel::Discovery, LogLevel::Trace, "InterfaceLibUSBFactory::create.");
    std::vector<std::unique_ptr<InterfaceLibUSB>> result;
    // Reached before initialize(), after destroy(), or when acquiring the context gave null; the
    // caller gets an empty vector.
    if (context_ == nullptr) {
        JOX_LOG(LogLevel::Error, "Main USB context is unavaible, can't create usb connection!");
        return result;
    }

    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    // A negative count is a libusb error code and no list was allocated, so returning here leaks
    // nothing.
    if (count < 0) {
        JOX_LOG(LogLevel::Error, "LIBUSB: Get Device Error");
        return result;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0)
            continue;
        // There is no break after a match: two entries with equal vendor and product ids but
        // different interface numbers each get their own candidate for the same device.
        for (const UsbDeviceId& id : ids) {
            if (id.vendorId != descriptor.idVendor || id.productId != descriptor.idProduct)
                continue;
            auto candidate = std::make_unique<InterfaceLibUSB>(contextService_);
            // A candidate that fails to initialize is destroyed at the end of this pass, and the
            // search goes on.
            if (candidate->initialize(id.vendorId, id.productId, id.interfaceNumber, id.altSetting, productNames,
                                      list[i]))
                result.push_back(std::move(candidate));
        }
    }
    // Open handles keep their own reference of their device.
    libusb_free_device_list(list, 1);
    JOX_LOG_CHANNEL(LogChannel::Discovery, LogLevel::Trace, "InterfaceLibUSBFactory::create. OUT");
    return result;
}

} // namespace JOX
