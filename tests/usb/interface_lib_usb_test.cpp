// Discovery and opening of devices through the real libusb, against devices
// emulated on a umockdev bus.
#include <usb/context_lib_usb.h>
#include <usb/interface_lib_usb.h>
#include <usb/interface_lib_usb_factory.h>

#include <sim_usb_device/usb_device_model.h>
#include <sim_usb_device/usb_testbed.h>

#include <test_support/log_capture.h>
#include <test_support/open_device_at.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>
#include <libusb.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using JOX::ContextLibUSB;
using JOX::InterfaceLibUSB;
using JOX::InterfaceLibUSBFactory;
using JOX::UsbDeviceId;
using JOX::sim::EmulatedUsbDevice;
using JOX::sim::UsbControlReply;
using JOX::sim::UsbDeviceDescription;
using JOX::sim::UsbDeviceModel;
using JOX::sim::UsbInterfaceDescription;
using JOX::sim::UsbSetupPacket;
using JOX::sim::UsbTestbed;
using vexo::test::LogCapture;
using Interfaces = std::vector<std::unique_ptr<InterfaceLibUSB>>;

// Storage keys and log lines show these ids in decimal: 0x16D0 is 5840 and 0x091A is 2330.
constexpr std::uint16_t MakerVid = 0x16D0;
constexpr std::uint16_t MakerPid = 0x091A;
constexpr std::uint16_t SecondVid = 0x37EE;
constexpr std::uint16_t SecondPid = 0x0001;

/// A unit that refuses what the test asks it to.
class UnitModel : public UsbDeviceModel {
public:
    // Interface numbers listed here are refused with EBUSY. The two error fields below hold errno
    // values as well, with 0 for success, and can be changed after the device is plugged in,
    // because the model is shared with the test.
    std::set<unsigned> refusedClaims;
    int releaseError = 0;
    int altError = 0;
    bool stallStrings = false;

    UsbControlReply controlTransfer(const UsbSetupPacket& setup, std::span<const std::uint8_t>) override
    {
        // Request 0x06 is the standard GET_DESCRIPTOR, and the high byte of the value is the
        // descriptor type, 3 for strings. A value of 0x0302 thus asks for string 2. The stall
        // covers every string index, and libusb reports it as -9, LIBUSB_ERROR_PIPE.
        const bool stringRequest = setup.request == 0x06 && (setup.value >> 8) == 0x03;
        if (stallStrings && stringRequest)
            return UsbControlReply::stall();
        // Handing the request back leaves the answer to the emulation, so product names can be
        // read normally while stallStrings is off.
        return UsbControlReply::unhandled();
    }
    int claimInterface(unsigned number) override { return refusedClaims.count(number) != 0 ? EBUSY : 0; }
    int releaseInterface(unsigned) override { return releaseError; }
    int setAlternateSetting(unsigned, unsigned) override { return altError; }
};

/// Interfaces 0 and 1, each with alternate settings 0 and 1.
UsbDeviceDescription unitDescription(std::uint16_t vid, std::uint16_t pid, std::string product, std::uint8_t address)
{
    UsbDeviceDescription d;
    d.vendorId = vid;
    d.productId = pid;
    d.manufacturer = "Lorvenix";
    d.product = std::move(product);
    d.address = address;
    // Any interface the description starts with is dropped, so the device has exactly the four
    // entries added below.
    d.interfaces.clear();
    for (std::uint8_t number : {0, 1}) {
        for (std::uint8_t alt : {0, 1}) {
            UsbInterfaceDescription setting;
            setting.number = number;
            setting.altSetting = alt;
            d.interfaces.push_back(setting);
        }
    }
    return d;
}

// Builds the expected storage key by hand, so that the tests do not simply compare the interface's
// key with itself. The interface and alternate setting are the ones in use, and the address is
// what separates two units with equal ids.
std::string keyOf(std::uint32_t vid, std::uint32_t pid, int interface, int alt, int address)
{
    return std::to_string(vid) + "/" + std::to_string(pid) + "/" + std::to_string(interface) + "/" + std::to_string(alt)
        + "/" + std::to_string(address) + "/";
}

// Tests plug devices in, call start() and then create(). The reference count of the shared context
// is used to find leaks: 1 for the factory, 1 for each open interface, and 1 more once
// openDirectly() has been used.
class UsbDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown() still runs, so it has to cope
        // with a factory that was never started and with no interfaces.
        if (!bed.inMockEnvironment())
            GTEST_SKIP() << "not running under umockdev's preload";
    }

    void TearDown() override
    {
        // Interfaces are stopped before they are deleted, because deleting an open one is logged
        // as an error. The result is ignored: some tests have already stopped theirs, or made the
        // release fail on purpose.
        for (auto& interface : opened)
            (void)interface->stop();
        opened.clear();
        // Handles must be closed before their context can end, so the reference taken for them is
        // released after this loop and the factory's reference goes last.
        for (libusb_device_handle* handle : rawHandles)
            libusb_close(handle);
        if (rawContext != nullptr)
            context().release();
        factory.destroy();
    }

    // This is the process-wide instance, so a reference left over from one test would upset the
    // counts in the next.
    static ContextLibUSB& context() { return ContextLibUSB::getInstance(); }

    // Without a model of its own the device gets a UnitModel that refuses nothing. The returned
    // reference is what tests use to read the device's counters afterwards.
    EmulatedUsbDevice& plug(const UsbDeviceDescription& description, std::shared_ptr<UnitModel> model = nullptr)
    {
        return bed.addDevice(description, model ? model : std::make_shared<UnitModel>());
    }

    /// Starts the factory once the bus is set up: libusb enumerates it at start.
    void start()
    {
        factory.initialize();
        ASSERT_TRUE(factory.hasContext());
    }

    // Without ids the factory uses its own list of known devices; with ids it looks for exactly
    // those, which lets a test ask for a certain interface and alternate setting. An empty list of
    // names turns the name check off.
    Interfaces create(std::vector<std::string> names, const std::vector<UsbDeviceId>* ids = nullptr)
    {
        Interfaces result = ids != nullptr ? factory.create(*ids, std::move(names)) : factory.create(std::move(names));
        std::vector<InterfaceLibUSB*> raw;
        for (auto& interface : result)
            raw.push_back(interface.get());
        return result;
    }

    /// Bus addresses in the order libusb lists them.
    std::vector<int> libusbOrder()
    {
        // The reference taken here is given back before returning, so calling this does not
        // disturb later checks of the count.
        libusb_context* ctx = context().aquireCtx();
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(ctx, &list);
        std::vector<int> order;
        for (ssize_t i = 0; i < count; ++i)
            order.push_back(libusb_get_device_address(list[i]));
        // The addresses have been copied out by now. The second argument also drops the list's
        // reference on each device.
        libusb_free_device_list(list, 1);
        context().release();
        return order;
    }

    /// A handle of our own on the device at `address`, outside the factory.
    libusb_device_handle* openDirectly(int address)
    {
        // One reference is taken at the first call, shared by later handles and kept until
        // TearDown(). ClaimTest therefore expects a count one higher when it holds an interface
        // this way.
        if (rawContext == nullptr)
            rawContext = context().aquireCtx();
        libusb_device_handle* handle = vexo::test::openDeviceAt(rawContext, address);
        if (handle != nullptr)
            rawHandles.push_back(handle);
        return handle;
    }

    /// The handle of an interface was closed: the emulated device saw as
    /// many closes as opens.
    static bool allHandlesClosed(const EmulatedUsbDevice& device)
    {
        // The device's counters may lag behind libusb_close, so the check polls. A device that was
        // never opened passes at once with 0 opens and 0 closes.
        return vexo::test::waitUntil([&] {
            const auto activity = device.activity();
            return activity.opens == activity.closes;
        });
    }

    LogCapture log;
    UsbTestbed bed;
    InterfaceLibUSBFactory factory;
    // Declared after the factory and the bed, the interfaces are destroyed before both of them.
    Interfaces opened;
    libusb_context* rawContext = nullptr;
    std::vector<libusb_device_handle*> rawHandles;
};

// --- which devices are opened ------------------------------------------------

struct BusDevice {
    std::uint16_t vid;
    std::uint16_t pid;
    const char* product;
    std::uint8_t address;
};

// productNames holds stems, and an empty list means no name check. openedAddresses is a set
// because the order is checked separately, against libusb's own list.
struct DiscoveryCase {
    const char* name;
    std::vector<BusDevice> bus;
    std::vector<std::string> productNames;
    std::set<int> openedAddresses;
};

// GoogleTest finds this overload by argument type. Without it a failing case would be printed as
// raw bytes.
void PrintTo(const DiscoveryCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiscoveryTest : public UsbDiscoveryTest, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(DiscoveryTest, OpensTheListedDevicesWhoseNameMatches)
{
    const DiscoveryCase& c = GetParam();
    std::vector<EmulatedUsbDevice*> devices;
    // The addresses of the returned references are kept while more devices are plugged in, so this
    // relies on the bed not moving the devices it already has.
    for (const BusDevice& d : c.bus)
        devices.push_back(&plug(unitDescription(d.vid, d.pid, d.product, d.address)));
    start();

    opened = create(c.productNames);

    std::vector<int> addresses;
    for (const auto& interface : opened) {
        addresses.push_back(interface->address());
        EXPECT_NE(interface->getHandle(), nullptr);
        EXPECT_EQ(interface->interfaceNumber(), 0);
        EXPECT_TRUE(InterfaceLibUSB::contains(interface->storageKey())) << interface->storageKey();
    }
    // The set ignores order and repeats. Opening address 2 twice would still give {2} here, but
    // the vector comparison below would see {2, 2} and fail.
    EXPECT_EQ(std::set<int>(addresses.begin(), addresses.end()), c.openedAddresses);
    // Results come in libusb's enumeration order.
    std::vector<int> expectedOrder;
    // The expected order is libusb's list reduced to the addresses that should open. It is read
    // from libusb because the plug order need not be the listing order.
    for (int address : libusbOrder())
        if (c.openedAddresses.count(address) != 0)
            expectedOrder.push_back(address);
    EXPECT_EQ(addresses, expectedOrder);

    // Devices that were looked at but not handed out have no handle left open.
    for (EmulatedUsbDevice* device : devices) {
        // A device may be opened just to read its name, so a rejected one can show opens. What
        // counts is that they are matched by closes and that no interface stays claimed.
        if (c.openedAddresses.count(device->description().address) == 0) {
            EXPECT_TRUE(allHandlesClosed(*device)) << "address " << int(device->description().address);
            EXPECT_TRUE(device->activity().claimedInterfaces.empty());
        } else {
            EXPECT_EQ(device->activity().claimedInterfaces, std::set<unsigned>{0});
        }
    }
    // The factory's reference and one per open interface.
    EXPECT_EQ(context().refCount(), 1 + static_cast<int>(opened.size()));
}

// A stem matches the start of a name, so "vtCrestor" accepts "vtCrestor Bootloader" but not the
// shorter "vt". An empty list and a list with an empty stem differ: the first skips the check and
// opens even a nameless device, while the second accepts any name that is there and rejects the
// nameless one.
INSTANTIATE_TEST_SUITE_P(
    Bus, DiscoveryTest,
    ::testing::Values(
        DiscoveryCase{"NoListedDevice", {{0x1234, 0x5678, "vtCrestor", 2}}, {}, {}},
        DiscoveryCase{"BothMakerIds",
                      {{MakerVid, MakerPid, "vtCrestor", 2}, {SecondVid, SecondPid, "vtMeldra", 3},
                       {0x1234, 0x5678, "other", 4}},
                      {},
                      {2, 3}},
        DiscoveryCase{"StemMatchesTheStartOfTheName",
                      {{MakerVid, MakerPid, "vtCrestor Bootloader", 2}, {MakerVid, MakerPid, "vtMeldra", 3}},
                      {"vtCrestor"},
                      {2}},
        DiscoveryCase{"AnyOfSeveralStems",
                      {{MakerVid, MakerPid, "vtCrestor", 2}, {SecondVid, SecondPid, "vtMeldra DFU", 3}},
                      {"vtQuorrel", "vtMeldra"},
                      {3}},
        DiscoveryCase{"EmptyStemMatchesEveryName",
                      {{MakerVid, MakerPid, "vtCrestor", 2}, {SecondVid, SecondPid, "anything", 3}},
                      {""},
                      {2, 3}},
        DiscoveryCase{"NameShorterThanTheStem", {{MakerVid, MakerPid, "vt", 2}}, {"vtCrestor"}, {}},
        DiscoveryCase{"NamelessDeviceWithoutNameCheck", {{MakerVid, MakerPid, "", 2}}, {}, {2}},
        DiscoveryCase{"NamelessDeviceFailsTheNameCheck", {{MakerVid, MakerPid, "", 2}}, {""}, {}},
        DiscoveryCase{"TwoDevicesWithTheSameIds",
                      {{MakerVid, MakerPid, "vtCrestor", 2}, {MakerVid, MakerPid, "vtCrestor", 5}},
                      {"vtCrestor"},
                      {2, 5}}),
    [](const ::testing::TestParamInfo<DiscoveryCase>& info) { return std::string(info.param.name); });

TEST_F(UsbDiscoveryTest, NoMatchingDeviceLogsOnlyTheEntryAndExitOfCreate)
{
    plug(unitDescription(0x1234, 0x5678, "vtCrestor", 2));
    start();
    EXPECT_TRUE(create({}).empty());
    const auto lines = log.discoveryLines();
    // count() matches parts of a line, so the entry line and the "OUT" line both contain this text
    // and give 2. The search for "InterfaceLibUSB::" does not hit them, because "Factory" stands
    // before their colons.
    EXPECT_EQ(LogCapture::count(lines, 5, "InterfaceLibUSBFactory::create."), 2u);
    EXPECT_EQ(LogCapture::count(lines, 5, "InterfaceLibUSBFactory::create. OUT"), 1u);
    EXPECT_EQ(LogCapture::count(lines, "InterfaceLibUSB::"), 0u);
}

TEST_F(UsbDiscoveryTest, DevicesWithTheSameIdsAreToldApartByAddress)
{
    plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 5));
    start();
    opened = create({});
    ASSERT_EQ(opened.size(), 2u);
    std::set<std::string> keys{opened[0]->storageKey(), opened[1]->storageKey()};
    EXPECT_EQ(keys, (std::set<std::string>{keyOf(MakerVid, MakerPid, 0, 0, 2), keyOf(MakerVid, MakerPid, 0, 0, 5)}));
    EXPECT_EQ(keyOf(MakerVid, MakerPid, 0, 0, 2), "5840/2330/0/0/2/");

    // The results come in libusb's order, so the keys are read from the objects instead of
    // assuming which address is first. Stopping one unit must free its key and leave that of its
    // twin alone.
    const std::string stoppedKey = opened[0]->storageKey();
    const std::string keptKey = opened[1]->storageKey();
    EXPECT_TRUE(opened[0]->stop());
    EXPECT_FALSE(InterfaceLibUSB::contains(stoppedKey));
    EXPECT_TRUE(InterfaceLibUSB::contains(keptKey));
}

TEST_F(UsbDiscoveryTest, SecondCreateSkipsWhatIsAlreadyOpenSilently)
{
    EmulatedUsbDevice& device = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    start();
    opened = create({"vtCrestor"});
    ASSERT_EQ(opened.size(), 1u);
    // Taken as a baseline, because the first create has already logged initialisations. An
    // unchanged number after the second call shows that the device was skipped before any
    // initialisation began.
    const std::size_t initialisations = LogCapture::count(log.discoveryLines(), 3, "InterfaceLibUSB::initialize()");

    EXPECT_TRUE(create({"vtCrestor"}).empty());
    EXPECT_EQ(LogCapture::count(log.discoveryLines(), 3, "InterfaceLibUSB::initialize()"), initialisations);
    // Still one open, so the second create did not even reopen the device to read its name.
    EXPECT_EQ(device.activity().opens, 1u);
    EXPECT_EQ(context().refCount(), 2);
}

// --- claiming ------------------------------------------------------------------

struct ClaimCase {
    const char* name;
    std::set<unsigned> refused;  ///< claims the unit refuses
    bool heldElsewhere;          ///< interface 0 is held through another handle
    bool onlyInterfaceZero;      ///< the unit has no interface 1
    bool expectOpened;
    int expectedInterface;
    // Texts expected exactly once each at level 1. They need not be the full set of errors logged.
    std::vector<const char*> discoveryErrors;
};

void PrintTo(const ClaimCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClaimTest : public UsbDiscoveryTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(ClaimTest, FallsBackToTheNextInterfaceOnce)
{
    const ClaimCase& c = GetParam();
    auto model = std::make_shared<UnitModel>();
    model->refusedClaims = c.refused;
    UsbDeviceDescription description = unitDescription(MakerVid, MakerPid, "vtCrestor", 2);
    // Both alternate settings of interface 1 go, so a claim of interface 1 must fail although the
    // model would not refuse it.
    if (c.onlyInterfaceZero)
        std::erase_if(description.interfaces, [](const UsbInterfaceDescription& s) { return s.number != 0; });
    EmulatedUsbDevice& device = plug(description, model);
    start();
    if (c.heldElsewhere) {
        // A claim through a second handle makes interface 0 busy without the model refusing
        // anything, which tests the fallback with a real conflict between handles.
        libusb_device_handle* other = openDirectly(2);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(libusb_claim_interface(other, 0), 0);
    }

    opened = create({"vtCrestor"});

    const auto lines = log.discoveryLines();
    for (const char* text : c.discoveryErrors)
        EXPECT_EQ(LogCapture::count(lines, 1, text), 1u) << text;
    if (!c.expectOpened) {
        EXPECT_TRUE(opened.empty());
        // The test's own handle on the device stays open until TearDown(), so one open without a
        // close is expected in that case.
        const std::size_t stillOpen = c.heldElsewhere ? 1 : 0;
        EXPECT_TRUE(vexo::test::waitUntil([&] {
            // One snapshot supplies both numbers, so opens and closes belong to the same moment.
            const auto activity = device.activity();
            return activity.opens - activity.closes == stillOpen;
        }));
        // The factory holds one reference and the test's own handle accounts for the second. The
        // failed interface must have returned its own.
        EXPECT_EQ(context().refCount(), c.heldElsewhere ? 2 : 1);
        return;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->interfaceNumber(), c.expectedInterface);
    // The key names the interface that was claimed, not the one requested: after a fallback it
    // reads 5840/2330/1/0/2/.
    EXPECT_EQ(opened[0]->storageKey(), keyOf(MakerVid, MakerPid, c.expectedInterface, 0, 2));
    EXPECT_TRUE(InterfaceLibUSB::contains(opened[0]->storageKey()));
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 3, "Claimed Interface: " + std::to_string(c.expectedInterface)), 1u);

    // The release at stop is for the interface actually claimed.
    EXPECT_TRUE(opened[0]->stop());
    EXPECT_EQ(device.activity().releases, 1u);
}

// A refused interface 0 leads to one attempt on interface 1 and no further. If that fails as well,
// because it is refused or does not exist, the device is closed and not handed out.
// expectedInterface is not used in those rows.
INSTANTIATE_TEST_SUITE_P(
    Claims, ClaimTest,
    ::testing::Values(
        ClaimCase{"RequestedInterfaceFree", {}, false, false, true, 0, {}},
        ClaimCase{"RequestedRefusedNextFree",
                  {0},
                  false,
                  false,
                  true,
                  1,
                  {"Cannot Claim Interface: 0", "Try to Claim next interface 0"}},
        ClaimCase{"RequestedHeldByAnotherHandle", {}, true, false, true, 1, {"Cannot Claim Interface: 0"}},
        ClaimCase{"BothRefused",
                  {0, 1},
                  false,
                  false,
                  false,
                  0,
                  {"Cannot Claim Interface: 0", "Try to Claim next interface 0", "Cannot Claim Second Interface: 1"}},
        ClaimCase{"NoNextInterface", {0}, false, true, false, 0, {"Cannot Claim Second Interface: 1"}}),
    [](const ::testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

struct AltCase {
    const char* name;
    int altSetting;
    int modelError;
    bool expectOpened;
    std::size_t expectedRequests;
};

void PrintTo(const AltCase& c, std::ostream* os)
{
    *os << c.name;
}

class AltSettingTest : public UsbDiscoveryTest, public ::testing::WithParamInterface<AltCase> {};

TEST_P(AltSettingTest, SelectsOnlyANonZeroSetting)
{
    const AltCase& c = GetParam();
    auto model = std::make_shared<UnitModel>();
    model->altError = c.modelError;
    EmulatedUsbDevice& device = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2), model);
    start();
    // The fields are vendor, product, interface and alternate setting. The list is passed by
    // pointer and stays alive in this scope during the call.
    const std::vector<UsbDeviceId> ids{{MakerVid, MakerPid, 0, c.altSetting}};

    opened = create({}, &ids);

    EXPECT_EQ(opened.size(), c.expectOpened ? 1u : 0u);
    // Setting 0 is already active after the claim, so the device must see no request for it. A
    // refused request still counts, which is why the failing case also expects 1.
    EXPECT_EQ(device.activity().altSettingRequests, c.expectedRequests);
    if (c.expectOpened) {
        EXPECT_TRUE(InterfaceLibUSB::contains(keyOf(MakerVid, MakerPid, 0, c.altSetting, 2)));
        return;
    }
    // The model's EINVAL reaches the caller as LIBUSB_ERROR_NOT_FOUND, which is -5, so the line
    // reads "Cannot change alt settings to: 1 , problem: -5".
    EXPECT_EQ(LogCapture::count(log.discoveryLines(), 1,
                            "Cannot change alt settings to: " + std::to_string(c.altSetting) + " , problem: "
                                + std::to_string(LIBUSB_ERROR_NOT_FOUND)),
              1u);
    EXPECT_FALSE(InterfaceLibUSB::contains(keyOf(MakerVid, MakerPid, 0, c.altSetting, 2)));
    // The refusal comes after the device was opened and claimed, so the handle and the context
    // reference both have to be given back on this path.
    EXPECT_TRUE(allHandlesClosed(device));
    EXPECT_EQ(context().refCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Alternates, AltSettingTest,
                         ::testing::Values(AltCase{"DefaultIsLeftAlone", 0, 0, true, 0},
                                           AltCase{"NonZeroIsSelected", 1, 0, true, 1},
                                           AltCase{"RefusedSettingClosesTheDevice", 1, EINVAL, false, 1}),
                         [](const ::testing::TestParamInfo<AltCase>& info) { return std::string(info.param.name); });

// --- product name and parameters ---------------------------------------------------

struct NameCase {
    const char* name;
    const char* product;
    bool stallStrings;
    std::vector<std::string> productNames;
    bool expectOpened;
    const char* expectedName;
    std::uint32_t a, b, c;
    const char* discoveryError; ///< level-1 line expected, or empty
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProductNameTest : public UsbDiscoveryTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProductNameTest, NameAndParametersAreReadAfterTheClaim)
{
    const NameCase& c = GetParam();
    auto model = std::make_shared<UnitModel>();
    model->stallStrings = c.stallStrings;
    EmulatedUsbDevice& device = plug(unitDescription(MakerVid, MakerPid, c.product, 2), model);
    start();

    opened = create(c.productNames);

    // This runs before the early return, so it covers devices that open with default values as
    // well as those that are rejected.
    if (c.discoveryError[0] != '\0') {
        EXPECT_EQ(LogCapture::count(log.discoveryLines(), 1, c.discoveryError), 1u) << c.discoveryError;
    }
    if (!c.expectOpened) {
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(allHandlesClosed(device));
        // The name is compared before anything is claimed, so a device with the wrong name never
        // has an interface taken from another user.
        EXPECT_EQ(device.activity().claims, 0u);
        return;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->productName(), c.expectedName);
    EXPECT_EQ(opened[0]->parameterA(), c.a);
    EXPECT_EQ(opened[0]->parameterB(), c.b);
    EXPECT_EQ(opened[0]->parameterC(), c.c);
}

// The two uses of the name differ. "vtCrestor Bootloader" passes the check by its stem, but
// parameters need an exact name, so it gets 256, 128 and 528. An unreadable name gets the large
// values when no check is asked for, and fails the check otherwise.
INSTANTIATE_TEST_SUITE_P(
    Names, ProductNameTest,
    ::testing::Values(
        NameCase{"KnownProduct", "vtCrestor", false, {}, true, "vtCrestor", 1300, 1300, 1300, ""},
        NameCase{"LongerName", "vtCrestor Bootloader", false, {"vtCrestor"}, true, "vtCrestor Bootloader", 256, 128,
                 528, ""},
        NameCase{"UnreadableNameWithoutCheck", "vtCrestor", true, {}, true, "", 1300, 1300, 1300,
                 "Cannot get Product name: -9. Try to establish connection anyway...Setting default values."},
        NameCase{"UnreadableNameWithCheck", "vtCrestor", true, {"vtCrestor"}, false, "", 0, 0, 0,
                 "Product name didn't match, connect scenario won't be performed."},
        NameCase{"NoStemMatches", "vtMeldra", false, {"vtCrestor", "vtQuorrel"}, false, "", 0, 0, 0,
                 "Product name didn't match, connect scenario won't be performed."}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(UsbDiscoveryTest, NameCheckLogsEveryStemTried)
{
    plug(unitDescription(MakerVid, MakerPid, "vtMeldra", 2));
    start();
    EXPECT_TRUE(create({"vtCrestor", "vtQuorrel"}).empty());
    // Each stem that fails leaves one line at level 4, and a single level 2 line follows once none
    // is left. The name was read without trouble, so the -9 error must not appear.
    const auto lines = log.discoveryLines();
    EXPECT_EQ(LogCapture::count(lines, 3, "Product name retrieved: vtMeldra."), 1u);
    EXPECT_EQ(LogCapture::count(lines, 4, "Product name: vtCrestor doesn't match with: vtMeldra."), 1u);
    EXPECT_EQ(LogCapture::count(lines, 4, "Product name: vtQuorrel doesn't match with: vtMeldra."), 1u);
    EXPECT_EQ(LogCapture::count(lines, 2, "There is no matching configuration to vtMeldra."), 1u);
    EXPECT_EQ(LogCapture::count(lines, 1, "Cannot get Product name: -9."), 0u);
}

// --- devices that cannot be used -----------------------------------------------------

TEST_F(UsbDiscoveryTest, DeviceWithoutConfigurationIsSkipped)
{
    UsbDeviceDescription description = unitDescription(MakerVid, MakerPid, "vtCrestor", 2);
    // The ids still match the list, so the device is considered and then dropped when its
    // configuration cannot be read. No handle and no reference may stay behind.
    description.hasConfiguration = false;
    EmulatedUsbDevice& device = plug(description);
    start();
    EXPECT_TRUE(create({}).empty());
    const auto lines = log.discoveryLines();
    EXPECT_EQ(LogCapture::count(lines, 1, "Can't get config!"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 1, "Error during information PRINT!"), 1u);
    EXPECT_TRUE(allHandlesClosed(device));
    EXPECT_EQ(context().refCount(), 1);
}

TEST_F(UsbDiscoveryTest, DeviceThatCannotBeOpenedIsSkipped)
{
    EmulatedUsbDevice& device = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    // The device is still listed with its ids, as the logged VID and PID show, but without its
    // node the open fails with LIBUSB_ERROR_NO_DEVICE.
    bed.removeDeviceNode(device);
    start();
    EXPECT_TRUE(create({}).empty());
    const std::string text = "Cannot open device, VID: 5840, PID: 2330 reason: LIBUSB_ERROR_NO_DEVICE";
    // The same line is expected once in the default log and once in the discovery log.
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 2, text), 1u);
    EXPECT_EQ(LogCapture::count(log.discoveryLines(), 2, text), 1u);
    EXPECT_EQ(context().refCount(), 1);
}

TEST_F(UsbDiscoveryTest, DeviceInfoIsLogged)
{
    plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    start();
    opened = create({});
    ASSERT_EQ(opened.size(), 1u);
    const auto lines = log.discoveryLines();
    EXPECT_EQ(LogCapture::count(lines, 2, "Device Opened, VID: 5840 , PID: 2330"), 1u);
    // iProduct is the index of the product string in the device, not the product id.
    EXPECT_EQ(LogCapture::count(lines, 3, "VID: 5840, PID: 2330, iProduct: 2"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 3, "SPEED: LIBUSB_SPEED_FULL, Addr: 2, Port: 2"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 3, "Number of possible configurations: 1, Device Class: 0"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 3, "Interfaces: 2"), 1u);
    // One line for each of the two interfaces, both described with alternate settings 0 and 1.
    EXPECT_EQ(LogCapture::count(lines, 3, "Number of alternate settings: 2"), 2u);
    EXPECT_EQ(LogCapture::count(lines, 3, "Alt Setting: 1, Interface Number: 1, Number of endpoints: 0"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 3, "Adding to storage: 5840/2330/0/0/2/"), 1u);
}

// --- stop ----------------------------------------------------------------------------------

TEST_F(UsbDiscoveryTest, StopGivesEverythingBack)
{
    EmulatedUsbDevice& device = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    start();
    opened = create({});
    ASSERT_EQ(opened.size(), 1u);
    InterfaceLibUSB& interface = *opened[0];
    const std::string key = interface.storageKey();
    EXPECT_EQ(context().refCount(), 2);

    EXPECT_TRUE(interface.stop());
    // Asking for the handle after the stop also logs an error, and this one call accounts for the
    // single "no handle to return" line counted below.
    EXPECT_EQ(interface.getHandle(), nullptr);
    EXPECT_FALSE(InterfaceLibUSB::contains(key));
    EXPECT_EQ(context().refCount(), 1);
    EXPECT_TRUE(allHandlesClosed(device));
    EXPECT_EQ(device.activity().releases, 1u);
    const auto lines = log.defaultLines();
    EXPECT_EQ(LogCapture::count(lines, 3, "ADDR: 2, Product name: vtCrestor, VID: 5840, PID: 2330"), 1u);
    EXPECT_EQ(LogCapture::count(lines, 3, "Released Interface, closing device."), 1u);
    EXPECT_EQ(LogCapture::count(lines, 3, "Device closed."), 1u);
    EXPECT_EQ(LogCapture::count(lines, 1, "USB interface: There is no handle to return. Interface not initialized!"), 1u);

    // A second stop has nothing left to give back.
    EXPECT_TRUE(interface.stop());
    EXPECT_EQ(context().refCount(), 1);
    EXPECT_EQ(device.activity().releases, 1u);
}

// Unplugged makes the release fail because the device is gone; Refused keeps the device present
// and lets the model answer the release with an error.
enum class ReleaseFault { Unplugged, Refused };

struct ReleaseCase {
    const char* name;
    ReleaseFault fault;
    const char* errorName;
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedReleaseTest : public UsbDiscoveryTest, public ::testing::WithParamInterface<ReleaseCase> {};

// A failed release is reported, but the handle, the context reference and the
// key are given back all the same: nothing stays pinned.
TEST_P(FailedReleaseTest, ReportsTheFailureAndStillFreesTheDevice)
{
    const ReleaseCase& c = GetParam();
    auto model = std::make_shared<UnitModel>();
    EmulatedUsbDevice& device = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2), model);
    start();
    opened = create({});
    ASSERT_EQ(opened.size(), 1u);
    InterfaceLibUSB& interface = *opened[0];
    const std::string key = interface.storageKey();

    // The fault is set only now, since the device must first open and claim normally.
    if (c.fault == ReleaseFault::Unplugged)
        bed.unplug(device);
    else
        model->releaseError = EIO;

    EXPECT_FALSE(interface.stop());
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, std::string("Cannot Release Interface: ") + c.errorName), 1u);
    EXPECT_EQ(interface.getHandle(), nullptr);
    EXPECT_FALSE(InterfaceLibUSB::contains(key));
    EXPECT_EQ(context().refCount(), 1);
    EXPECT_TRUE(allHandlesClosed(device));
    // No claim is left although the release failed, because closing the handle drops the claims
    // made through it.
    EXPECT_TRUE(device.activity().claimedInterfaces.empty());
}

// An unplugged device gives LIBUSB_ERROR_NO_DEVICE, while the model's EIO has no libusb code of
// its own here and comes back as LIBUSB_ERROR_OTHER.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedReleaseTest,
    ::testing::Values(ReleaseCase{"DeviceUnplugged", ReleaseFault::Unplugged, "LIBUSB_ERROR_NO_DEVICE"},
                      ReleaseCase{"ReleaseRefused", ReleaseFault::Refused, "LIBUSB_ERROR_OTHER"}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST_F(UsbDiscoveryTest, DeviceUnpluggedWhileOpenIsFoundAgainWhenPluggedBack)
{
    EmulatedUsbDevice& first = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    start();
    opened = create({});
    ASSERT_EQ(opened.size(), 1u);

    bed.unplug(first);
    std::uint8_t status[6] = {};
    // The interface still holds its handle after the unplug; the loss first shows when a transfer
    // on it fails.
    EXPECT_EQ(libusb_control_transfer(opened[0]->getHandle(), 0xA1, 3, 0, 0, status, sizeof status, 1000),
              LIBUSB_ERROR_NO_DEVICE);
    // The release fails because the device is gone, but this stop must still free the key, or the
    // search below would skip the returning device as already open.
    EXPECT_FALSE(opened[0]->stop());
    opened.clear();

    // Same address, same key: only a key given back lets it be opened again.
    EmulatedUsbDevice& again = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    // libusb may learn of the new device some time after it is plugged in, so create() is repeated
    // until it finds something.
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        opened = create({});
        return !opened.empty();
    }));
    EXPECT_EQ(opened[0]->address(), 2);
    EXPECT_EQ(again.activity().claimedInterfaces, std::set<unsigned>{0});
}

TEST_F(UsbDiscoveryTest, InterfaceDeletedWhileOpenIsStoppedFirst)
{
    EmulatedUsbDevice& device = plug(unitDescription(MakerVid, MakerPid, "vtCrestor", 2));
    start();
    opened = create({});
    ASSERT_EQ(opened.size(), 1u);
    const std::string key = opened[0]->storageKey();
    // Destroys the interface without a stop. The destructor has to return the key, the reference
    // and the handle itself, and logs one error about it.
    opened.clear();
    EXPECT_FALSE(InterfaceLibUSB::contains(key));
    EXPECT_EQ(context().refCount(), 1);
    EXPECT_TRUE(allHandlesClosed(device));
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "deleted while open"), 1u);
}

TEST_F(UsbDiscoveryTest, HandleOfAFreshInterfaceIsNull)
{
    // Built directly and never initialised, so it has no handle, and its parameter is 0 instead of
    // one of the product values.
    InterfaceLibUSB interface;
    EXPECT_EQ(interface.getHandle(), nullptr);
    EXPECT_EQ(interface.parameterA(), 0u);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "USB interface: There is no handle to return."), 1u);
}

// --- the factory's context ---------------------------------------------------------------

TEST(UsbFactory, WithoutAContextFindsNothing)
{
    LogCapture log;
    // The scripted start fails without touching the pointer. The context is declared before the
    // factory, so it outlives the factory that uses it.
    ContextLibUSB failing({[](libusb_context**) { return LIBUSB_ERROR_OTHER; }, [](libusb_context*) {}});
    InterfaceLibUSBFactory factory(failing);
    factory.initialize();
    EXPECT_FALSE(factory.hasContext());
    EXPECT_TRUE(factory.create({}).empty());
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "Main USB context is unavaible, can't create usb connection!"), 1u);
    // No reference was obtained, so destroy() must not release one; the count stays at 0.
    factory.destroy();
    EXPECT_EQ(failing.refCount(), 0);
}

TEST(UsbFactory, HoldsOneReferenceUntilDestroyOrDestruction)
{
    LogCapture log;
    ContextLibUSB context;
    {
        // The inner scope runs the destructor before the log is checked. After destroy() it has
        // nothing left to release and must not log the warning.
        InterfaceLibUSBFactory destroyed(context);
        destroyed.initialize();
        destroyed.initialize(); // a second call takes no second reference
        EXPECT_EQ(context.refCount(), 1);
        destroyed.destroy();
        EXPECT_EQ(context.refCount(), 0);
    }
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "Factory is at dtor"), 0u);
    {
        // Here destroy() is left out, so the destructor releases the reference itself and logs the
        // warning once.
        InterfaceLibUSBFactory forgotten(context);
        forgotten.initialize();
        EXPECT_EQ(context.refCount(), 1);
    }
    EXPECT_EQ(context.refCount(), 0);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "Factory is at dtor, but destroy hansn't been called!"), 1u);
}

} // namespace
