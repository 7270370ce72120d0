// The emulated USB bus seen through the real libusb: what the tests of USB
// access (and of the bootloader model) rely on.
#include <sim_usb_device/usb_device_model.h>
#include <sim_usb_device/usb_testbed.h>

#include <test_support/open_device_at.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>
#include <libusb.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using JOX::sim::EmulatedUsbDevice;
using JOX::sim::UsbControlReply;
using JOX::sim::UsbDeviceDescription;
using JOX::sim::UsbDeviceModel;
using JOX::sim::UsbInterfaceDescription;
using JOX::sim::UsbSetupPacket;
using JOX::sim::UsbTestbed;

/// Answers vendor requests from a script and records what it saw.
class ScriptedModel : public UsbDeviceModel {
public:
    // Given to every request that is not a standard one, so a test can change the device's
    // behaviour between two transfers on the same handle.
    UsbControlReply reply = UsbControlReply::unhandled();
    // Zero accepts. A refusal is a positive errno such as EBUSY, which libusb then translates to
    // its own negative code; the same holds for the next two fields.
    int claimError = 0;
    int releaseError = 0;
    int altError = 0;
    // Affects only requests for string descriptors, so the device can still be enumerated and
    // opened.
    bool stallStrings = false;

    // The request is recorded before the answer is chosen, so a request that ends in a stall or
    // gets no answer still shows up in seen(). The unplug test depends on this to know that its
    // transfer has arrived.
    UsbControlReply controlTransfer(const UsbSetupPacket& setup, std::span<const std::uint8_t> dataOut) override
    {
        // A test may poll seen() from its own thread while a transfer is in progress.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(setup);
        outData_.assign(dataOut.begin(), dataOut.end());
        // Request 0x06 is GET_DESCRIPTOR, and the high byte of the value is the descriptor type, 3
        // for strings: 0x0302 >> 8 gives 3, with string index 2 in the low byte. Other standard
        // requests are left unhandled, which lets the bed answer them from the device description.
        if (setup.type() == UsbSetupPacket::TypeStandard)
            return stallStrings && setup.request == 0x06 && (setup.value >> 8) == 0x03 ? UsbControlReply::stall()
                                                                                        : UsbControlReply::unhandled();
        return reply;
    }
    int claimInterface(unsigned) override { return claimError; }
    int releaseInterface(unsigned) override { return releaseError; }
    int setAlternateSetting(unsigned, unsigned) override { return altError; }

    // Returns a copy made under the lock, so the caller can inspect it while further requests
    // arrive.
    std::vector<UsbSetupPacket> seen() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::vector<std::uint8_t> outData() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return outData_;
    }

private:
    mutable std::mutex mutex_;
    // Grows for the life of the model and includes standard requests, so tests look at the last
    // entry, not at the count.
    std::vector<UsbSetupPacket> seen_;
    // Holds the data of the latest request only; a request without OUT data empties it.
    std::vector<std::uint8_t> outData_;
};

// Builds a device with two interfaces, the first of which has two alternate settings. Address 0
// leaves the choice to the bed, and an empty product name yields a device descriptor without a
// product string.
UsbDeviceDescription unit(std::uint16_t vid, std::uint16_t pid, std::string product, std::uint8_t address = 0)
{
    UsbDeviceDescription d;
    d.vendorId = vid;
    d.productId = pid;
    d.manufacturer = "Maker";
    d.product = std::move(product);
    d.address = address;
    UsbInterfaceDescription first;
    first.number = 0;
    // An alternate setting is a further entry with the same interface number, so the three entries
    // in the list count as two interfaces.
    UsbInterfaceDescription firstAlt = first;
    firstAlt.altSetting = 1;
    UsbInterfaceDescription second;
    second.number = 1;
    // Bit 7 of an endpoint address gives the direction: 0x81 is endpoint 1 IN, and 0x02 below is
    // endpoint 2 OUT.
    second.endpoints.push_back({0x81, 0x02, 64, 0});
    second.endpoints.push_back({0x02, 0x02, 64, 0});
    d.interfaces = {first, firstAlt, second};
    return d;
}

// A test adds its devices to the bed, then calls startLibusb(), then opens handles. Handles
// obtained through open() are closed by TearDown, which runs before the members are destroyed, so
// the bed outlives libusb's use of it.
class EmulatedBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the preload libusb would look at the host's real USB bus. The skip also keeps
        // the test body from running.
        if (!bed.inMockEnvironment())
            GTEST_SKIP() << "not running under umockdev's preload";
    }

    void TearDown() override
    {
        // Handles must be closed before their context is destroyed.
        for (libusb_device_handle* handle : handles)
            libusb_close(handle);
        // The context stays null when the test was skipped or never started libusb, and
        // libusb_exit would take null to mean the default context.
        if (ctx != nullptr)
            libusb_exit(ctx);
    }

    void startLibusb()
    {
        ASSERT_EQ(libusb_init(&ctx), 0);
    }

    /// Opens the device at `address` on bus 1.
    libusb_device_handle* open(std::uint8_t address)
    {
        // A failed open returns null and is not recorded, so callers check the result before using
        // it.
        libusb_device_handle* handle = vexo::test::openDeviceAt(ctx, address);
        if (handle != nullptr)
            handles.push_back(handle);
        return handle;
    }

    void close(libusb_device_handle* handle)
    {
        // Forgetting the handle first keeps TearDown from closing it a second time.
        std::erase(handles, handle);
        libusb_close(handle);
    }

    UsbTestbed bed;
    libusb_context* ctx = nullptr;
    std::vector<libusb_device_handle*> handles;
};

TEST_F(EmulatedBusTest, LibusbEnumeratesDescriptorsOfEveryDevice)
{
    bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor", 5), nullptr);
    UsbDeviceDescription fast = unit(0x37EE, 0x0001, "vtMeldra", 9);
    // The speed is text in Mbit/s; 480 is reported as high speed, while the other device keeps the
    // default and shows up as full speed.
    fast.speed = "480";
    fast.port = 3;
    bed.addDevice(fast, nullptr);
    startLibusb();

    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(ctx, &list);
    ASSERT_EQ(count, 2);
    // Keyed by address so that the checks do not depend on the order in which libusb lists the
    // devices.
    std::map<int, libusb_device*> byAddress;
    for (ssize_t i = 0; i < count; ++i)
        byAddress[libusb_get_device_address(list[i])] = list[i];
    ASSERT_EQ(byAddress.count(5), 1u);
    ASSERT_EQ(byAddress.count(9), 1u);

    libusb_device_descriptor desc{};
    ASSERT_EQ(libusb_get_device_descriptor(byAddress[9], &desc), 0);
    EXPECT_EQ(desc.idVendor, 0x37EE);
    EXPECT_EQ(desc.idProduct, 0x0001);
    EXPECT_EQ(desc.iProduct, UsbDeviceDescription::ProductIndex);
    EXPECT_EQ(desc.bNumConfigurations, 1);
    EXPECT_EQ(libusb_get_bus_number(byAddress[9]), 1);
    EXPECT_EQ(libusb_get_port_number(byAddress[9]), 3);
    // No port was set for this device, so it takes its address, 5, as port number.
    EXPECT_EQ(libusb_get_port_number(byAddress[5]), 5);
    EXPECT_EQ(libusb_get_device_speed(byAddress[9]), LIBUSB_SPEED_HIGH);
    EXPECT_EQ(libusb_get_device_speed(byAddress[5]), LIBUSB_SPEED_FULL);

    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_config_descriptor(byAddress[9], 0, &config), 0);
    EXPECT_EQ(config->bNumInterfaces, 2);
    ASSERT_EQ(config->interface[0].num_altsetting, 2);
    EXPECT_EQ(config->interface[0].altsetting[1].bAlternateSetting, 1);
    ASSERT_EQ(config->interface[1].altsetting[0].bNumEndpoints, 2);
    EXPECT_EQ(config->interface[1].altsetting[0].endpoint[0].bEndpointAddress, 0x81);
    libusb_free_config_descriptor(config);
    // The 1 also drops the list's reference to each device, so the pointers in byAddress must not
    // be used afterwards.
    libusb_free_device_list(list, 1);
}

TEST_F(EmulatedBusTest, DeviceWithoutConfigurationHasNoConfigDescriptor)
{
    UsbDeviceDescription bare = unit(0x16D0, 0x091A, "x", 4);
    // The device is still listed; only the request for its configuration fails, and no descriptor
    // is handed out that would need freeing.
    bare.hasConfiguration = false;
    bed.addDevice(bare, nullptr);
    startLibusb();

    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(ctx, &list), 1);
    libusb_config_descriptor* config = nullptr;
    EXPECT_LT(libusb_get_config_descriptor(list[0], 0, &config), 0);
    libusb_free_device_list(list, 1);
}

TEST_F(EmulatedBusTest, StringDescriptorsComeFromTheDescription)
{
    auto model = std::make_shared<ScriptedModel>();
    bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor Bootloader", 2), model);
    UsbDeviceDescription nameless = unit(0x16D0, 0x091A, "", 3);
    bed.addDevice(nameless, nullptr);
    startLibusb();

    libusb_device_handle* named = open(2);
    ASSERT_NE(named, nullptr);
    unsigned char text[256] = {};
    // The result counts characters without the terminating zero: 9 for "vtCrestor", 1 for the
    // space and 10 for "Bootloader".
    ASSERT_EQ(libusb_get_string_descriptor_ascii(named, UsbDeviceDescription::ProductIndex, text, sizeof text), 20);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "vtCrestor Bootloader");
    ASSERT_GT(libusb_get_string_descriptor_ascii(named, UsbDeviceDescription::ManufacturerIndex, text, sizeof text), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "Maker");
    // No serial number: the device stalls the request.
    EXPECT_EQ(libusb_get_string_descriptor_ascii(named, UsbDeviceDescription::SerialNumberIndex, text, sizeof text),
              LIBUSB_ERROR_PIPE);

    // The same request that succeeded above now fails, which shows that the model is asked before
    // the description is used.
    model->stallStrings = true;
    EXPECT_EQ(libusb_get_string_descriptor_ascii(named, UsbDeviceDescription::ProductIndex, text, sizeof text),
              LIBUSB_ERROR_PIPE);

    libusb_device_handle* other = open(3);
    ASSERT_NE(other, nullptr);
    libusb_device_descriptor desc{};
    ASSERT_EQ(libusb_get_device_descriptor(libusb_get_device(other), &desc), 0);
    // Index 0 means that the device has no such string.
    EXPECT_EQ(desc.iProduct, 0);
}

// The value is 0xA1. Its type bits say class, not standard, so ScriptedModel answers with its
// scripted reply.
constexpr std::uint8_t ClassIn = 0x80 | 0x20 | 0x01; // IN, class, interface
constexpr std::uint8_t ClassOut = 0x00 | 0x20 | 0x01; // OUT, class, interface

// One control transfer: what the model replies, what the host asks for, and what libusb must
// return, which is a byte count or a negative error code.
struct ControlCase {
    const char* name;
    UsbControlReply reply;
    std::uint8_t requestType;
    std::vector<std::uint8_t> sent;   ///< OUT data stage
    std::uint16_t length;             ///< wLength
    int expectedResult;               ///< libusb_control_transfer result
    // Compared only for IN transfers that returned at least one byte.
    std::vector<std::uint8_t> received;
};

void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture base is already a test class, so only the parameter interface is added to it.
class ControlTransferTest : public EmulatedBusTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTransferTest, ModelAnswersEndpointZero)
{
    const ControlCase& c = GetParam();
    auto model = std::make_shared<ScriptedModel>();
    model->reply = c.reply;
    bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor", 2), model);
    startLibusb();
    libusb_device_handle* handle = open(2);
    ASSERT_NE(handle, nullptr);
    // The requests are addressed to interface 0, so the handle claims it first.
    ASSERT_EQ(libusb_claim_interface(handle, 0), 0);

    std::vector<std::uint8_t> buffer = c.sent;
    // Libusb needs room for the whole requested length. For IN cases the buffer starts as 0xEE
    // filler, so bytes that never arrived cannot pass for received ones: InShortReply asks for 6,
    // gets 2 and leaves four bytes of filler.
    buffer.resize(std::max<std::size_t>(buffer.size(), c.length), 0xEE);
    // The case without an answer has to run into its timeout, so it gets 50 ms; the others get a
    // generous 2000 ms that they should not reach.
    const int result = libusb_control_transfer(handle, c.requestType, 0x03, 0x1234, 0x0000, buffer.data(), c.length,
                                               c.reply.outcome == UsbControlReply::Outcome::NoAnswer ? 50 : 2000);
    EXPECT_EQ(result, c.expectedResult);

    const auto seen = model->seen();
    ASSERT_FALSE(seen.empty());
    // The last entry is the transfer under test, whatever standard requests came before it.
    EXPECT_EQ(seen.back().requestType, c.requestType);
    EXPECT_EQ(seen.back().request, 0x03);
    EXPECT_EQ(seen.back().value, 0x1234);
    EXPECT_EQ(seen.back().length, c.length);
    if (c.requestType & LIBUSB_ENDPOINT_IN) {
        // A negative result is an error code and must not be used as a length for the range below.
        if (result > 0) {
            EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + result), c.received);
        }
    } else {
        // Holds for the stalled case too: the model receives the OUT data before it refuses the
        // request.
        EXPECT_EQ(model->outData(), c.sent);
    }
}

// The reply and the requested length limit each other: two bytes for a request of 6 give 2, and
// four bytes for a request of 3 are cut to 3. An unhandled class request ends like a stall, unlike
// an unhandled standard one.
INSTANTIATE_TEST_SUITE_P(
    Replies, ControlTransferTest,
    ::testing::Values(
        ControlCase{"InData", UsbControlReply::ack({1, 2, 3, 4, 5, 6}), ClassIn, {}, 6, 6, {1, 2, 3, 4, 5, 6}},
        ControlCase{"InShortReply", UsbControlReply::ack({9, 8}), ClassIn, {}, 6, 2, {9, 8}},
        ControlCase{"InReplyLongerThanAsked", UsbControlReply::ack({1, 2, 3, 4}), ClassIn, {}, 3, 3, {1, 2, 3}},
        ControlCase{"OutData", UsbControlReply::ack(), ClassOut, {0xAA, 0xBB, 0xCC}, 3, 3, {}},
        ControlCase{"OutWithoutData", UsbControlReply::ack(), ClassOut, {}, 0, 0, {}},
        ControlCase{"OutStalled", UsbControlReply::stall(), ClassOut, {1}, 1, LIBUSB_ERROR_PIPE, {}},
        ControlCase{"InStalled", UsbControlReply::stall(), ClassIn, {}, 6, LIBUSB_ERROR_PIPE, {}},
        ControlCase{"UnhandledVendorRequestStalls", UsbControlReply::unhandled(), ClassIn, {}, 2, LIBUSB_ERROR_PIPE, {}},
        ControlCase{"NoAnswerTimesOut", UsbControlReply::noAnswer(), ClassIn, {}, 6, LIBUSB_ERROR_TIMEOUT, {}}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(EmulatedBusTest, TimedOutTransferLeavesTheDeviceUsable)
{
    auto model = std::make_shared<ScriptedModel>();
    model->reply = UsbControlReply::noAnswer();
    bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor", 2), model);
    startLibusb();
    libusb_device_handle* handle = open(2);
    ASSERT_NE(handle, nullptr);
    std::uint8_t data[4] = {};
    // The short timeout is the expected end of this transfer. The next one uses the same handle,
    // so a leftover of the first would disturb it.
    ASSERT_EQ(libusb_control_transfer(handle, ClassIn, 1, 0, 0, data, 4, 30), LIBUSB_ERROR_TIMEOUT);

    model->reply = UsbControlReply::ack({7, 7, 7, 7});
    EXPECT_EQ(libusb_control_transfer(handle, ClassIn, 1, 0, 0, data, 4, 2000), 4);
    EXPECT_EQ(data[3], 7);
}

TEST_F(EmulatedBusTest, ClaimsAreHeldPerHandleUntilReleaseOrClose)
{
    EmulatedUsbDevice& device = bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor", 2), nullptr);
    startLibusb();
    libusb_device_handle* first = open(2);
    libusb_device_handle* second = open(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    ASSERT_EQ(libusb_claim_interface(first, 0), 0);
    // A claim belongs to the handle, so a second handle in the same process is refused as well.
    // Claims are per interface, which is why the next line succeeds.
    EXPECT_EQ(libusb_claim_interface(second, 0), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_claim_interface(second, 1), 0);
    EXPECT_EQ(libusb_claim_interface(first, 7), LIBUSB_ERROR_NOT_FOUND);
    // The set combines the claims of both handles: 0 from the first and 1 from the second.
    EXPECT_EQ(device.activity().claimedInterfaces, (std::set<unsigned>{0, 1}));

    ASSERT_EQ(libusb_release_interface(first, 0), 0);
    EXPECT_EQ(libusb_claim_interface(second, 0), 0);

    close(second);
    // The bed may notice the close a little later than libusb_close returns, so the test waits
    // until both claims of the second handle are gone.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return device.activity().claimedInterfaces.empty(); }));
    EXPECT_EQ(libusb_claim_interface(first, 1), 0);
    const EmulatedUsbDevice::Activity activity = device.activity();
    EXPECT_EQ(activity.opens, 2u);
    EXPECT_EQ(activity.closes, 1u);
    // Only the explicit release counts; the two claims dropped by the close are not included.
    EXPECT_EQ(activity.releases, 1u);
}

// The error fields are errno values given to the model, and the result fields are the libusb codes
// expected in return.
struct InterfaceRefusal {
    const char* name;
    int claimError;
    int releaseError;
    int altError;
    int claimResult;
    int releaseResult;
    int altResult;
};

void PrintTo(const InterfaceRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class InterfaceRefusalTest : public EmulatedBusTest, public ::testing::WithParamInterface<InterfaceRefusal> {};

// Follows the order a real user needs: claim, choose the alternate setting, release. A refused
// setting does not end the claim, so the release is checked in that case too.
TEST_P(InterfaceRefusalTest, ModelErrorsReachLibusb)
{
    const InterfaceRefusal& c = GetParam();
    auto model = std::make_shared<ScriptedModel>();
    model->claimError = c.claimError;
    model->releaseError = c.releaseError;
    model->altError = c.altError;
    bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor", 2), model);
    startLibusb();
    libusb_device_handle* handle = open(2);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(libusb_claim_interface(handle, 0), c.claimResult);
    // Without the claim there is nothing to configure or release, so the remaining results of such
    // a row are not used.
    if (c.claimResult != 0)
        return;
    EXPECT_EQ(libusb_set_interface_alt_setting(handle, 0, 1), c.altResult);
    EXPECT_EQ(libusb_release_interface(handle, 0), c.releaseResult);
}

// The translation depends on the call: EINVAL for an alternate setting becomes NOT_FOUND, and EIO
// on release, which has no code of its own there, becomes OTHER.
INSTANTIATE_TEST_SUITE_P(
    Errors, InterfaceRefusalTest,
    ::testing::Values(InterfaceRefusal{"AllAccepted", 0, 0, 0, 0, 0, 0},
                      InterfaceRefusal{"ClaimBusy", EBUSY, 0, 0, LIBUSB_ERROR_BUSY, 0, 0},
                      InterfaceRefusal{"ClaimNoDevice", ENODEV, 0, 0, LIBUSB_ERROR_NO_DEVICE, 0, 0},
                      InterfaceRefusal{"AltRefused", 0, 0, EINVAL, 0, 0, LIBUSB_ERROR_NOT_FOUND},
                      InterfaceRefusal{"ReleaseFails", 0, EIO, 0, 0, LIBUSB_ERROR_OTHER, 0}),
    [](const ::testing::TestParamInfo<InterfaceRefusal>& info) { return std::string(info.param.name); });

TEST_F(EmulatedBusTest, UnknownAltSettingIsRefusedByTheBed)
{
    EmulatedUsbDevice& device = bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor", 2), nullptr);
    startLibusb();
    libusb_device_handle* handle = open(2);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(libusb_claim_interface(handle, 1), 0);
    // Interface 1 has only setting 0 in unit(), so setting 1 does not exist. The exact error is
    // left open, and the refused attempt is still counted below.
    EXPECT_NE(libusb_set_interface_alt_setting(handle, 1, 1), 0);
    EXPECT_EQ(device.activity().altSettingRequests, 1u);
}

TEST_F(EmulatedBusTest, UnplugEndsPendingTransfersAndFailsLaterRequests)
{
    auto model = std::make_shared<ScriptedModel>();
    model->reply = UsbControlReply::noAnswer();
    EmulatedUsbDevice& device = bed.addDevice(unit(0x16D0, 0x091A, "vtCrestor", 2), model);
    startLibusb();
    libusb_device_handle* handle = open(2);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(libusb_claim_interface(handle, 0), 0);

    // A transfer that the device never answers is in flight when it leaves.
    auto pending = std::async(std::launch::async, [&] {
        std::uint8_t data[4] = {};
        // The timeout of 60 s is longer than the 30 s wait below, so a result within that wait
        // comes from the unplugging and not from the timeout.
        return libusb_control_transfer(handle, ClassIn, 1, 0, 0, data, 4, 60000);
    });
    // Unplugging earlier could hit the device before the transfer was submitted, and the test
    // would then check a late request instead of a pending one.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return !model->seen().empty(); }));
    bed.unplug(device);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(pending.get(), LIBUSB_ERROR_NO_DEVICE);

    // The reference stays usable after the unplug; the bed keeps the device object.
    EXPECT_FALSE(device.isPlugged());
    std::uint8_t data[4] = {};
    EXPECT_EQ(libusb_control_transfer(handle, ClassIn, 1, 0, 0, data, 4, 1000), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_ERROR_NO_DEVICE);
}

TEST_F(EmulatedBusTest, AddressesAreUniquePerBusWhilePlugged)
{
    EmulatedUsbDevice& first = bed.addDevice(unit(0x16D0, 0x091A, "a", 4), nullptr);
    EXPECT_THROW(bed.addDevice(unit(0x16D0, 0x091A, "b", 4), nullptr), std::invalid_argument);
    // USB addresses have seven bits, so 127 is the highest and 200 is rejected even though it is
    // free.
    EXPECT_THROW(bed.addDevice(unit(0x16D0, 0x091A, "b", 200), nullptr), std::invalid_argument);
    EmulatedUsbDevice& picked = bed.addDevice(unit(0x16D0, 0x091A, "c"), nullptr);
    // Address 4 is taken and 2 is free, so the bed picks 2; the node name carries bus and address
    // as three digits each.
    EXPECT_EQ(picked.description().address, 2);
    EXPECT_EQ(picked.deviceNode(), "/dev/bus/usb/001/002");

    // Unplugging frees address 4 for the next device.
    bed.unplug(first);
    EmulatedUsbDevice& again = bed.addDevice(unit(0x16D0, 0x091A, "d", 4), nullptr);
    EXPECT_EQ(again.sysfsPath(), "/sys/devices/usb1/1-4");
    // The unplugged device still counts, and the two rejected ones were never added: first, picked
    // and again make three.
    EXPECT_EQ(bed.devices().size(), 3u);
}

} // namespace
