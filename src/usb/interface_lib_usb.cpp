/*
 * Takes one USB device from a libusb list entry to an opened, claimed and registered interface,
 * and back again. `initialize` gathers resources in a fixed order: context reference, device
 * handle, interface claim, alternate setting, registry key. Until the claim succeeds the handle is
 * a local that the helpers close themselves on failure; from then on it is a member and `stop`
 * undoes everything. The members `handle_`, `context_` and `registered_` record what is held, and
 * both `stop` and the destructor go by them. The product name is read up to twice: once to filter
 * devices, once to choose the size parameters.
 */
#include <usb/interface_lib_usb.h>

#include <usb/context_lib_usb.h>
#include <usb/usb_error_name.h>
#include <usb/usb_product_parameters.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <libusb.h>

#include <chrono>
#include <thread>

namespace JOX {

namespace {

constexpr int Discovery = LogChannel::Discovery;
constexpr int NameBufferSize = 256;
// Settle time before a freshly claimed device is handed out.
constexpr std::chrono::milliseconds SettleTime{50};

// Speeds without a case of their own, such as SUPER_PLUS in newer libusb, get the default text.
const char* speedName(int speed)
{
    switch (speed) {
    case LIBUSB_SPEED_UNKNOWN: return "LIBUSB_SPEED_UNKNOWN";
    case LIBUSB_SPEED_LOW: return "LIBUSB_SPEED_LOW";
    case LIBUSB_SPEED_FULL: return "LIBUSB_SPEED_FULL";
    case LIBUSB_SPEED_HIGH: return "LIBUSB_SPEED_HIGH";
    case LIBUSB_SPEED_SUPER: return "LIBUSB_SPEED_SUPER";
    default: return "Default: Error: ";
    }
}

/// The iProduct string, or the negative libusb code.
int readProductString(libusb_device* device, libusb_device_handle* handle, std::string& name)
{
    libusb_device_descriptor descriptor{};
    const int described = libusb_get_device_descriptor(device, &descriptor);
    if (described < 0)
        return described;
    unsigned char buffer[NameBufferSize] = {};
    // `iProduct` is only an index; libusb fetches the string from the device and replaces
    // characters outside ASCII with '?'. Index 0 means the device has no such string and gives a
    // negative code.
    const int length = libusb_get_string_descriptor_ascii(handle, descriptor.iProduct, buffer, NameBufferSize);
    if (length < 0)
        return length;
    // The returned length bounds the copy, so the text does not depend on a terminating zero. A
    // length of 0 gives an empty name and counts as success.
    name.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return length;
}

} // namespace

InterfaceLibUSB::InterfaceLibUSB(ContextLibUSB& context)
    : contextService_(context)
{
}

InterfaceLibUSB::InterfaceLibUSB()
    : InterfaceLibUSB(ContextLibUSB::getInstance())
{
}

InterfaceLibUSB::~InterfaceLibUSB()
{
    // One of the three being set means something is still held. After a failed `initialize` or a
    // completed `stop` they are all clear, so the destructor stays silent.
    if (handle_ != nullptr || context_ != nullptr || registered_) {
        JOX_LOG(LogLevel::Error, "JOX::InterfaceLibUSB::~InterfaceLibUSB: deleted while open, stopping it.");
        (void)stop();
    }
}

// Built from the current fields, so the result changes when `claimInterface` moves to the next
// interface. The separators keep neighbouring numbers apart: 1 and 23 give "1/23/", 12 and 3 give
// "12/3/".
std::string InterfaceLibUSB::storageKey() const
{
    return std::to_string(vendorId_) + "/" + std::to_string(productId_) + "/" + std::to_string(interfaceNumber_) + "/"
        + std::to_string(altSetting_) + "/" + std::to_string(address_) + "/";
}

// Clearing the pointer makes a second call do nothing, so the one reference taken in `initialize`
// is not released twice.
void InterfaceLibUSB::giveContextBack()
{
    if (context_ != nullptr)
        contextService_.release();
    context_ = nullptr;
}

bool InterfaceLibUSB::initialize(std::uint32_t vendorId, std::uint32_t productId, std::int32_t interfaceNumber,
                                 std::int32_t altSetting, std::vector<std::string> productNames,
                                 libusb_device* device)
{
    // These fields are set first because `storageKey`, used in the check below, is built from
    // them.
    interfaceNumber_ = interfaceNumber;
    vendorId_ = vendorId;
    productId_ = productId;
    altSetting_ = altSetting;
    address_ = libusb_get_device_address(device);

    // Already open in this process: skipped without a word.
    if (contains(storageKey()))
        return false;

    JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "InterfaceLibUSB::initialize()");
    ScopeLogger trace(__FILE__, __LINE__, "InterfaceLibUSB::initialize()", LogLevel::Trace, Discovery);

    // From here on each failure path must give this reference back: `openMatching` and
    // `claimInterface` do so themselves, later steps go through `stop`.
    context_ = contextService_.aquireCtx();
    if (context_ == nullptr) {
        JOX_LOG(LogLevel::Error, "Main context of USB isn't initialized, close!");
        return false;
    }

    libusb_device_handle* handle = openMatching(device, productNames);
    if (handle == nullptr || !claimInterface(handle))
        return false;
    JOX_LOG(LogLevel::Info, "Claimed Interface: " << interfaceNumber_);
    // Stored only after the claim, because `stop` takes a non-null `handle_` to mean that
    // `interfaceNumber_` is claimed and must be released.
    handle_ = handle;

    if (altSetting_ != 0) {
        // libusb requires the interface to be claimed before its setting is changed. When this
        // fails, `stop` releases the claim, closes the handle and leaves the registry alone, since
        // `registered_` is still false.
        const int selected = libusb_set_interface_alt_setting(handle_, interfaceNumber_, altSetting_);
        if (selected < 0) {
            JOX_LOG_CHANNEL(Discovery, LogLevel::Error,
                            "Cannot change alt settings to: " << altSetting_ << " , problem: " << selected);
            (void)stop();
            return false;
        }
    }

    // Computed after the claim, since the fallback may have raised the interface number: a request
    // for interface 0 that obtained 1 is entered as "5840/2330/1/0/7/".
    const std::string key = storageKey();
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "Adding to storage: " << key);
    add(key);
    registered_ = true;

    // A name that cannot be read does not fail the call here; the size parameters then take their
    // default values.
    readProductName(device, handle_);

    std::this_thread::sleep_until(std::chrono::steady_clock::now() + SettleTime);
    return true;
}

libusb_device_handle* InterfaceLibUSB::openMatching(libusb_device* device,
                                                   const std::vector<std::string>& productNames)
{
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened < 0) {
        JOX_LOG(LogLevel::Warning, "Cannot open device, VID: " << vendorId_ << ", PID: " << productId_
                                                                << " reason: " << usbErrorName(opened));
        JOX_LOG_CHANNEL(Discovery, LogLevel::Warning,
                        "Cannot open device, VID: " << vendorId_ << ", PID: " << productId_
                                                    << " reason: " << usbErrorName(opened));
        giveContextBack();
        return nullptr;
    }
    JOX_LOG_CHANNEL(Discovery, LogLevel::Warning, "Device Opened, VID: " << vendorId_ << " , PID: " << productId_);

    // More than a log step: a device whose first configuration descriptor cannot be read is
    // rejected here.
    if (!printDeviceInfo(device)) {
        JOX_LOG_CHANNEL(Discovery, LogLevel::Error, "Error during information PRINT!");
        libusb_close(handle);
        giveContextBack();
        return nullptr;
    }

    // Checked before the claim, so a device with another name is closed again without its
    // interface being touched. With a non-empty list, an unreadable name also counts as no match.
    if (!productNames.empty() && !matchProductName(productNames, device, handle)) {
        JOX_LOG_CHANNEL(Discovery, LogLevel::Error,
                        "Product name didn't match, connect scenario won't be performed.");
        libusb_close(handle);
        giveContextBack();
        return nullptr;
    }
    return handle;
}

bool InterfaceLibUSB::claimInterface(libusb_device_handle* handle)
{
    if (libusb_claim_interface(handle, interfaceNumber_) == 0)
        return true;
    // Some units expose the wanted function one interface higher.
    const std::int32_t requested = interfaceNumber_;
    JOX_LOG_CHANNEL(Discovery, LogLevel::Error, "Cannot Claim Interface: " << interfaceNumber_);
    JOX_LOG_CHANNEL(Discovery, LogLevel::Error, "Try to Claim next interface " << interfaceNumber_);
    // The member itself is raised, not a copy, so that the alternate setting, the registry key and
    // the later release all refer to the interface really claimed.
    ++interfaceNumber_;
    if (libusb_claim_interface(handle, interfaceNumber_) == 0)
        return true;
    JOX_LOG_CHANNEL(Discovery, LogLevel::Error, "Cannot Claim Second Interface: " << interfaceNumber_);
    libusb_close(handle);
    giveContextBack();
    interfaceNumber_ = requested;
    return false;
}

bool InterfaceLibUSB::printDeviceInfo(libusb_device* device)
{
    // Zero-filled, so when the descriptor cannot be read the log shows zeros instead of
    // indeterminate values.
    libusb_device_descriptor descriptor{};
    (void)libusb_get_device_descriptor(device, &descriptor);
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "DEVICE INFO");
    // The 8-bit fields are converted to `unsigned` because a stream would print them as
    // characters.
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info,
                    "VID: " << descriptor.idVendor << ", PID: " << descriptor.idProduct
                            << ", iProduct: " << unsigned(descriptor.iProduct));
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info,
                    "SPEED: " << speedName(libusb_get_device_speed(device))
                              << ", Addr: " << unsigned(libusb_get_device_address(device))
                              << ", Port: " << unsigned(libusb_get_port_number(device)));
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info,
                    "Number of possible configurations: " << unsigned(descriptor.bNumConfigurations)
                                                          << ", Device Class: " << unsigned(descriptor.bDeviceClass));

    libusb_config_descriptor* config = nullptr;
    // Index 0 is the first configuration in the device's list, which need not be the active one.
    // On success libusb allocates the descriptor, and it must be freed after the loops.
    if (libusb_get_config_descriptor(device, 0, &config) != 0 || config == nullptr) {
        JOX_LOG_CHANNEL(Discovery, LogLevel::Error, "Can't get config!");
        return false;
    }
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "Interfaces: " << unsigned(config->bNumInterfaces));
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& interface = config->interface[i];
        JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "Number of alternate settings: " << interface.num_altsetting);
        for (int j = 0; j < interface.num_altsetting; ++j) {
            const libusb_interface_descriptor& setting = interface.altsetting[j];
            JOX_LOG_CHANNEL(Discovery, LogLevel::Info,
                            "Alt Setting: " << j << ", Interface Number: " << unsigned(setting.bInterfaceNumber)
                                            << ", Number of endpoints: " << unsigned(setting.bNumEndpoints));
            JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "-----------ENDPOINTS_START-----------");
            for (int k = 0; k < setting.bNumEndpoints; ++k) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[k];
                JOX_LOG_CHANNEL(Discovery, LogLevel::Info,
                                "Descriptor Type: " << unsigned(endpoint.bDescriptorType)
                                                    << ", EP Address: " << unsigned(endpoint.bEndpointAddress));
            }
            JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "-----------ENDPOINTS_END------------");
        }
    }
    // The loops above have no early exit, so this single call frees the descriptor on each path
    // that obtained it.
    libusb_free_config_descriptor(config);
    return true;
}

bool InterfaceLibUSB::matchProductName(const std::vector<std::string>& names, libusb_device* device,
                                       libusb_device_handle* handle)
{
    std::string name;
    const int result = readProductString(device, handle, name);
    if (result < 0) {
        JOX_LOG_CHANNEL(Discovery, LogLevel::Error, "Cannot get Product name: " << result << ".");
        return false;
    }
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "Product name retrieved: " << name << ".");
    for (const std::string& stem : names) {
        JOX_LOG_CHANNEL(Discovery, LogLevel::Debug, "Checking product name: " << stem << ".");
        // The stem must match from the first character, with case: "AB" accepts "AB" and "ABC" but
        // not "XAB" or "ab". An empty stem accepts any name that could be read.
        if (name.size() >= stem.size() && name.compare(0, stem.size(), stem) == 0) {
            JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "Product name: " << stem << " matches.");
            return true;
        }
        JOX_LOG_CHANNEL(Discovery, LogLevel::Debug, "Product name: " << stem << " doesn't match with: " << name << ".");
    }
    JOX_LOG_CHANNEL(Discovery, LogLevel::Warning, "There is no matching configuration to " << name << ".");
    return false;
}

// Leaves `productName_` empty on failure but still sets all three size parameters, so they no
// longer hold their initial 0 after this call.
void InterfaceLibUSB::readProductName(libusb_device* device, libusb_device_handle* handle)
{
    std::string name;
    const int result = readProductString(device, handle, name);
    if (result < 0) {
        const UsbProductParameters defaults = UsbProductParameters::unreadableName();
        parameterA_ = defaults.parameterA;
        parameterB_ = defaults.parameterB;
        parameterC_ = defaults.parameterC;
        JOX_LOG_CHANNEL(Discovery, LogLevel::Error,
                        "Cannot get Product name: " << result
                                                    << ". Try to establish connection anyway...Setting default values.");
        return;
    }
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "Product name retrieved: " << name);
    productName_ = name;
    JOX_LOG_CHANNEL(Discovery, LogLevel::Info, "Product name retrieved: " << productName_);
    const UsbProductParameters parameters = UsbProductParameters::forProduct(productName_);
    parameterA_ = parameters.parameterA;
    parameterB_ = parameters.parameterB;
    parameterC_ = parameters.parameterC;
}

bool InterfaceLibUSB::stop()
{
    JOX_TRACE_SCOPE("InterfaceLibUSB::stop()", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "ADDR: " << unsigned(address_) << ", Product name: " << productName_
                                     << ", VID: " << vendorId_ << ", PID: " << productId_);
    bool released = true;
    if (handle_ != nullptr) {
        // Uses the claimed number, which may be one above the requested one.
        const int result = libusb_release_interface(handle_, interfaceNumber_);
        if (result != 0) {
            JOX_LOG(LogLevel::Error, "Cannot Release Interface: " << usbErrorName(result));
            released = false;
        } else {
            JOX_LOG(LogLevel::Info, "Released Interface, closing device.");
        }
        // Closed even when the release failed (typically the device is gone):
        // a kept handle would pin the device, the context and the key forever.
        // Closing the handle drops the claim in the kernel as well.
        libusb_close(handle_);
        JOX_LOG(LogLevel::Info, "Device closed.");
        handle_ = nullptr;
    }
    // Must follow the closing of the handle: giving back the last reference ends the context, and
    // libusb expects its devices to be closed before that.
    giveContextBack();
    // Only the key this object entered: a device opened again by another
    // object under the same key keeps its entry.
    if (registered_) {
        // The key is rebuilt from the fields, so vendor, product, interface, setting and address
        // must not change between `add` and this call, or the entry would stay behind.
        remove(storageKey());
        registered_ = false;
    }
    return released;
}

// Ownership stays with this object: callers must not close the handle, because `stop` does, and a
// copy kept beyond `stop` is dangling.
libusb_device_handle* InterfaceLibUSB::getHandle()
{
    if (handle_ == nullptr)
        JOX_LOG(LogLevel::Error, "USB interface: There is no handle to return. Interface not initialized!");
    return handle_;
}

} // namespace JOX
