// The programming procedures of the DFU entry: erase, program with the boot
// region check and validation, read with trimming, launch.
#include "firmware_test_support.h"
#include "bootloader_control_transfer.h"
#include "bootloader_tunnel.h"

#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_writer_p.h"
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include <firmware/progress_monitor_publication.h>
#include <sim_bootloader/bootloader_model.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace DFUCommand = JOX::DFUCommand;
using JOX::DFUConfigurator;
using JOX::DFUOperation;
using JOX::sim::BootloaderModel;

/// Passes transfers on to the model and lets a test act on each DNLOAD
/// before it arrives (return a result to answer it instead).
class Interposer : public JOX::IDFUControlTransfer {
public:
    using Hook = std::function<std::optional<int>(const Bytes& command)>;
    // The hook runs before the inner transfer, so it can change the model's state just in time for
    // the command it is shown.
    Interposer(std::shared_ptr<JOX::IDFUControlTransfer> inner, Hook hook) : inner_(std::move(inner)), hook_(hook) {}

    int controlTransfer(std::uint8_t t, std::uint8_t r, std::uint16_t v, std::uint16_t i, std::uint8_t* d,
                        std::uint16_t l, std::uint32_t ms) override
    {
        // Request type 0x21 with request 1 is DFU_DNLOAD. Downloads without data carry no command
        // and are passed on without asking the hook, as are the other requests. When the hook
        // answers, the inner transfer is skipped and the model does not see the command.
        if (t == 0x21 && r == 1 && l > 0) {
            if (std::optional<int> answer = hook_(Bytes(d, d + l)))
                return *answer;
        }
        return inner_->controlTransfer(t, r, v, i, d, l, ms);
    }

private:
    std::shared_ptr<JOX::IDFUControlTransfer> inner_;
    Hook hook_;
};

class Procedures : public ::testing::Test, public vexo::test::UpgradeEnvironment {
protected:
    // `model` must stay declared before `configurator`: members are initialised in the order of
    // declaration, and the transfer given to the configurator is built from the model.
    explicit Procedures(int mcuType = 1)
        : model(std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(mcuType))),
          configurator(std::make_shared<JOX::sim::BootloaderControlTransfer>(model))
    {
        configurator.device().clock = clock;
        // The buffer holder is one instance shared by the whole process, so it is activated for
        // each test anew.
        JOX::BufferHolder::getInstance()->activate();
    }

    DFUOperation operation(std::int32_t command, int mcuType = 1) const
    {
        DFUOperation op;
        // An EXPECT rather than an ASSERT, since an ASSERT cannot be used in a function that
        // returns a value. The command is set after the memory map has been filled in.
        EXPECT_TRUE(DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(mcuType), op));
        op.command = command;
        return op;
    }

    std::string writeHexFile(const Bytes& bytes, std::uint32_t address)
    {
        // The counter keeps file names apart when a test writes more than one.
        const std::string path = folder.path() + "firmware" + std::to_string(files++) + ".hex";
        std::ofstream(path) << vexo::test::makeHex(bytes, address);
        return path;
    }

    void interpose(Interposer::Hook hook)
    {
        // The new interposer wraps the transfer in use at this moment, so it has to be installed
        // after any replacement of `usb`. The hooks below refer to locals of the test body, so the
        // configurator must not run once that body has ended.
        configurator.device().usb = std::make_shared<Interposer>(configurator.device().usb, std::move(hook));
    }

    std::size_t commandsStartingWith(const Bytes& prefix) const
    {
        std::size_t n = 0;
        for (const auto& c : model->commands())
            n += c.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), c.begin());
        // The size is compared first, because std::equal reads as many bytes from the command as
        // the prefix has.
        return n;
    }

    std::shared_ptr<BootloaderModel> model;
    DFUConfigurator configurator;
    int files = 0;
};

struct EraseCase {
    const char* name;
    std::uint32_t eraseSize;
    Bytes command;
    // Lets GoogleTest print the name of a failing case instead of its raw bytes.
    friend void PrintTo(const EraseCase& c, std::ostream* out) { *out << c.name; }
};

class ProceduresErase : public Procedures, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(ProceduresErase, SizeDefaultsToTheApplicationRegion)
{
    DFUOperation op = operation(DFUCommand::Erase);
    op.eraseSize = GetParam().eraseSize;
    ASSERT_TRUE(configurator.run(op));
    // After the bytes 04 00 FF the command carries the size as a little-endian 32-bit number: 00
    // 00 04 00 is 0x40000, the default taken for an erase size of 0, and 00 00 02 00 is the given
    // 0x20000.
    EXPECT_EQ(model->commands().back(), GetParam().command);
    EXPECT_EQ(monitor.count("setPartialRange(100)"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProceduresErase,
                         ::testing::Values(EraseCase{"Default", 0, {0x04, 0x00, 0xFF, 0x00, 0x00, 0x04, 0x00}},
                                           EraseCase{"Given", 0x20000, {0x04, 0x00, 0xFF, 0x00, 0x00, 0x02, 0x00}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Procedures, ProgramsAndValidatesAFileImage)
{
    // The image fills the application region of 0x40000 bytes to its last byte, the largest one
    // that does not reach past it.
    const Bytes firmware = vexo::test::patternBytes(0x40000, 21);
    DFUOperation op = operation(DFUCommand::Program);
    op.filePath = writeHexFile(firmware, 0);
    ASSERT_TRUE(configurator.run(op));
    EXPECT_EQ(model->flash(0, 0x40000), firmware);
    EXPECT_EQ(monitor.count("stepMain()"), 1u);
    EXPECT_EQ(monitor.count("setPartialText(FLASH validate)"), 1u);
    EXPECT_EQ(log.count("VALIDATION TRY: "), 1u);
}

TEST_F(Procedures, ImageInTheBootRegionSendsNothing)
{
    Bytes firmware(0x100, 0x5A);
    DFUOperation op = operation(DFUCommand::Program);
    // 0x100 bytes from 0x3FF80 end at 0x4007F, half of them beyond the application region. The
    // check comes before the first command, so nothing has been erased when the image is refused.
    op.filePath = writeHexFile(firmware, 0x3FF80);
    EXPECT_FALSE(configurator.run(op));
    EXPECT_TRUE(log.contains("Exception : BOOTLOADER or CODE - WRONG POSITION."));
    EXPECT_TRUE(model->commands().empty());
}

TEST_F(Procedures, UnreadableFileIsAConversionError)
{
    DFUOperation op = operation(DFUCommand::Program);
    op.filePath = folder.path() + "missing.hex";
    EXPECT_FALSE(configurator.run(op));
    EXPECT_TRUE(log.contains("Exception : ERROR on conversion!"));
    EXPECT_TRUE(model->commands().empty());
}

TEST_F(Procedures, EepromIgnoresThePreparsedFlashImage)
{

    JOX::DFUBufferWriter flashImage;
    ASSERT_TRUE(flashImage.init(0x42000, 512));
    // A marker cell: if the prepared flash image were used by mistake, this byte would show up in
    // the model's flash, which is expected to read 0xFF there at the end.
    flashImage.setCell(0x41000, 0x01);
    const Bytes settings = vexo::test::patternBytes(0x40, 22);
    // Validation needs the rest of the EEPROM erased.
    model->setEeprom(0, Bytes(1024, 0xFF));
    DFUOperation op = operation(DFUCommand::Program);
    // Memory 1 is the EEPROM. The settings then have to come from the file, although a prepared
    // image is set.
    op.programMemory = 1;
    op.preparsedImage = &flashImage;
    op.filePath = writeHexFile(settings, 0);
    ASSERT_TRUE(configurator.run(op));
    const Bytes eeprom = model->eeprom();
    EXPECT_EQ(Bytes(eeprom.begin(), eeprom.begin() + 0x40), settings);
    EXPECT_EQ(model->flashByte(0x41000), 0xFF);
    EXPECT_EQ(monitor.count("setPartialText(EEPROM validate)"), 1u);
}

TEST_F(Procedures, PreparsedImageIsUsedForFlash)
{
    JOX::DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x42000, 512));
    ASSERT_TRUE(image.loadHexText(vexo::test::makeHex(Bytes(300, 0x33), 0x1000), 0, false));
    DFUOperation op = operation(DFUCommand::Program);
    op.preparsedImage = &image;
    // No such file is written, so the run can succeed only with the prepared image.
    op.filePath = folder.path() + "not-read.hex";
    ASSERT_TRUE(configurator.run(op));
    EXPECT_TRUE(log.contains("Using pre-parsed flash buffer"));
    // The last of the 300 bytes, to show that the image arrived up to its end.
    EXPECT_EQ(model->flashByte(0x1000 + 299), 0x33);
}

struct ReadBackCase {
    const char* name;
    /// The byte read wrong by the first and by the second read-back.
    std::optional<std::uint32_t> first;
    // An empty value means that the read-back in question is left undisturbed.
    std::optional<std::uint32_t> second;
    bool ok;
    std::size_t tries;
    // Left empty where no particular monitor text is expected.
    const char* monitorText;
    friend void PrintTo(const ReadBackCase& c, std::ostream* out) { *out << c.name; }
};

class ProceduresValidation : public Procedures, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ProceduresValidation, JudgesReadBacksOverPasses)
{
    const ReadBackCase& c = GetParam();
    const Bytes firmware = vexo::test::patternBytes(0x800, 23);
    DFUOperation op = operation(DFUCommand::Program);
    op.filePath = writeHexFile(firmware, 0);
    // The FLASH is selected for the blank check, for the write, then once
    // per read-back: each fault is seen by exactly one read-back.
    int selections = 0;
    interpose([&](const Bytes& command) -> std::optional<int> {
        if (command == Bytes{0x06, 0x03, 0x00, 0x00}) {
            // Selections 1 and 2 belong to the blank check and the write, so the third one gives
            // read-back 1 and the fourth read-back 2. A change in how often the procedure selects
            // the FLASH would shift the faults to another pass.
            const int readBack = ++selections - 2;
            const std::optional<std::uint32_t> fault = readBack == 1 ? c.first : readBack == 2 ? c.second : std::nullopt;
            if (fault) {
                // A wrong byte inside the image, or a stray one outside it.
                const std::uint8_t value = *fault < firmware.size() ? firmware[*fault] ^ 0x5A : 0x00;
                model->corruptReads(*fault, value, 1);
            }
        }
        // The command itself still goes to the model; the hook has merely prepared what the next
        // read returns.
        return std::nullopt;
    });
    EXPECT_EQ(configurator.run(op), c.ok);
    EXPECT_EQ(log.count("VALIDATION TRY: "), c.tries);
    if (*c.monitorText) {
        EXPECT_EQ(monitor.count(std::string("log(") + c.monitorText + ")"), 1u);
    }
    if (!c.ok) {
        EXPECT_TRUE(log.contains("Exception : Memory did not validate."));
    }
}

// Two passes wrong at 0x10 and then at 0x20 are accepted, as each byte was read correctly once.
// The same wrong value at 0x10 twice means the memory holds it, and the run fails without a third
// pass. Address 0x900 lies past the 0x800 bytes of the image, so that mismatch leads to a third,
// undisturbed pass.
INSTANTIATE_TEST_SUITE_P(
    Passes, ProceduresValidation,
    ::testing::Values(ReadBackCase{"WrongOnceThenRight", 0x10, std::nullopt, true, 2, ""},
                      ReadBackCase{"DifferentBytesWrong", 0x10, 0x20, true, 2, "Conditional validation SUCCESS."},
                      ReadBackCase{"SameByteSameValue", 0x10, 0x10, false, 2, "Conditional validation FAILED."},
                      // A stray byte outside the image is never accepted on conditions.
                      ReadBackCase{"StrayByteOutsideImage", 0x10, 0x900, true, 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Procedures, UnreadableReadBacksDoNotValidate)
{
    DFUOperation op = operation(DFUCommand::Program);
    op.filePath = writeHexFile(Bytes(0x100, 0x11), 0);
    // Programming must go through undisturbed, so short uploads begin with the first command
    // starting with 03 00, which opens the read-back. From then on they are set again at each
    // download that carries data, so that none of the three passes can read the memory.
    bool writing = true;
    interpose([&](const Bytes& command) -> std::optional<int> {
        if (command[0] == 0x03 && command[1] == 0x00)
            writing = false;
        if (!writing)
            model->setShortUploads(1);
        return std::nullopt;
    });
    EXPECT_FALSE(configurator.run(op));
    EXPECT_EQ(log.count("VALIDATION TRY: "), 3u);
    // A failed read uses up a validation try like a mismatch does: three tries, three read errors,
    // and then the final verdict.
    EXPECT_EQ(log.count("Exception : ERROR: could not read memory!"), 3u);
    EXPECT_TRUE(log.contains("Exception : Memory did not validate."));
}

TEST_F(Procedures, BlankEepromReadWithTrimmingKeepsOnePage)
{
    DFUOperation op = operation(DFUCommand::Read);
    op.readMemory = 1;
    op.dumpToLog = true;
    model->setEeprom(0, Bytes(1024, 0xFF));
    ASSERT_TRUE(configurator.run(op));
    // One dumped line per byte of the range [0, 31].
    EXPECT_EQ(log.count("\xFF"), 32u);
}

TEST_F(Procedures, EepromReadOfTheWholeRangeHoldsTheIdentity)
{
    JOX::sim::BootloaderIdentity identity;
    identity.elementId = 0x01020304;
    identity.hwType = 13;
    identity.hwVersion = 2;
    identity.mcuType = 1;
    model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1), identity);
    // The configurator still holds a transfer to the model made by the fixture, so the transfer
    // has to be replaced along with the model.
    configurator.device().usb = std::make_shared<JOX::sim::BootloaderControlTransfer>(model);
    DFUOperation op = operation(DFUCommand::Read);
    op.readMemory = 1;
    op.wholeRange = true;
    ASSERT_TRUE(configurator.run(op));
    // The whole EEPROM of 1024 bytes is stored in records of 16 bytes: 1024 / 16 = 64.
    EXPECT_EQ(JOX::BufferHolder::getInstance()->recordCount(), 64u);
    const std::uint8_t* record = JOX::BufferHolder::getInstance()->getIdentityRecord();
    // Asserted because the comparison below reads through this pointer.
    ASSERT_NE(record, nullptr);
    const auto expected = identity.encode();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record));
}

TEST_F(Procedures, FlashReadIsTrimmedToPagesWithData)
{
    // The two bytes lie in the pages starting at 0x600 and 0xA00, with one blank page between
    // them.
    model->setFlash(0x700, Bytes{1});
    model->setFlash(0xA01, Bytes{2});
    DFUOperation op = operation(DFUCommand::Read);
    ASSERT_TRUE(configurator.run(op));
    const auto records = JOX::BufferHolder::getInstance()->records();
    ASSERT_FALSE(records.empty());
    // Pages of 512: from 0x600 to the end of the page holding 0xA01; the
    // blank page 0x800 in between is left out.
    EXPECT_EQ(records.front().address, 0x600);
    // The page that holds 0xA01 ends at 0xBFF, and its last record of 16 bytes starts at 0xC00 -
    // 16 = 0xBF0.
    EXPECT_EQ(records.back().address, 0xBF0);
    for (const auto& record : records)
        EXPECT_FALSE(record.address >= 0x800 && record.address < 0xA00) << record.address;
}

TEST_F(Procedures, ReadDumpsToTheLog)
{
    DFUOperation op = operation(DFUCommand::Read);
    op.readMemory = 1;
    op.dumpToLog = true;
    model->setEeprom(0, Bytes{'V', 'x'});
    ASSERT_TRUE(configurator.run(op));
    EXPECT_TRUE(log.contains("Dumping data:  0x0."));
    // A read dumped to the log leaves the buffer holder without records.
    EXPECT_EQ(JOX::BufferHolder::getInstance()->recordCount(), 0u);
    op.noDumpHeader = true;
    ASSERT_TRUE(configurator.run(op));
    // The count covers both runs, so it stays at 1 when the second one leaves the header out.
    EXPECT_EQ(log.count("Dumping data:  0x0."), 1u);
}

TEST_F(Procedures, ReadOfAnUnknownMemoryFails)
{
    DFUOperation op = operation(DFUCommand::Read);
    op.readMemory = 2;
    EXPECT_FALSE(configurator.run(op));
    EXPECT_TRUE(log.contains("Exception: Wrong memory TYPE!"));
}

TEST_F(Procedures, UnknownCommandIsNotSupported)
{
    DFUOperation op = operation(9);
    EXPECT_FALSE(configurator.run(op));
    EXPECT_TRUE(log.contains("Not supported."));
}

TEST_F(Procedures, LaunchSendsStartApplication)
{
    ASSERT_TRUE(configurator.startLaunchProcedure(1));
    EXPECT_EQ(model->commands(), (std::vector<Bytes>{{0x04, 0x03, 0x00}}));
    EXPECT_TRUE(model->applicationStarted());
    // MCU type 3 starts through the unit's link only; a USB context has none.
    EXPECT_FALSE(configurator.startLaunchProcedure(3));
    // Still the one command of the first launch: the refused one sent nothing over USB.
    EXPECT_EQ(model->commands().size(), 1u);
}

class ProceduresCrc : public Procedures {
protected:
    // Builds the model for MCU type 3. The helper operation() defaults to type 1, so the tests
    // here have to pass 3 to it as well.
    ProceduresCrc() : Procedures(3) {}

    bool programSmallImage()
    {
        // The file address 0x70000100 ends up at flash offset 0x100, so the data covers offsets
        // 0x100 to 0x1333.
        configurator.prepareFlashBuffer(3, writeHexFile(vexo::test::patternBytes(0x1234, 24), 0x70000100));
        EXPECT_NE(configurator.flashBuffer(), nullptr);
        // The operation must carry the memory map of the same MCU type as the prepared buffer.
        DFUOperation op = operation(DFUCommand::Program, 3);
        op.preparsedImage = configurator.flashBuffer();
        return configurator.run(op);
    }
};

TEST_F(ProceduresCrc, CommunicationErrorsAreRetried)
{
    int lost = 2;
    interpose([&](const Bytes& command) -> std::optional<int> {
        // The first two CRC commands are answered with a timeout and kept from the model. The
        // third goes through, which is why the model counts a single one and the log names attempt
        // 2 of 3 but not attempt 3.
        if (command[0] == 0x04 && command[1] == 0x01 && lost > 0) {
            --lost;
            return JOX::DFUError::Timeout;
        }
        return std::nullopt;
    });
    EXPECT_TRUE(programSmallImage());
    EXPECT_EQ(commandsStartingWith({0x04, 0x01}), 1u);
    EXPECT_TRUE(log.contains("CRC32 communication error (attempt 2/3)"));
    EXPECT_FALSE(log.contains("CRC32 communication error (attempt 3/3)"));
    EXPECT_EQ(monitor.count("setPartialText(FLASH CRC check)"), 1u);
    // The CRC covers whole pages around the data: 0x000 to 0x13FF.
    const auto crcCommand = model->commands().back();
    // After 04 01 come the start and the size as little-endian 32-bit numbers. With pages of 512
    // bytes, the start 0x100 is rounded down to 0 and the end 0x1334 up to 0x1400.
    EXPECT_EQ(crcCommand, (Bytes{0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00}));
}

TEST_F(ProceduresCrc, MismatchIsNotRetried)
{
    interpose([&](const Bytes& command) -> std::optional<int> {
        if (command[0] == 0x04 && command[1] == 0x01)
            model->setFlash(0x200, Bytes{0x00});
        return std::nullopt;
    });
    EXPECT_FALSE(programSmallImage());
    // A checksum that arrives but differs is a final result. Only lost communication leads to
    // another attempt, so one CRC command is sent.
    EXPECT_EQ(commandsStartingWith({0x04, 0x01}), 1u);
    EXPECT_EQ(monitor.count("log(CRC32 validation FAILED.)"), 1u);
    EXPECT_TRUE(log.contains("Exception : Memory did not validate."));
}

} // namespace
