/*
 * Writes a firmware image to one unit over its minor-upgrade messages, optionally reads it back,
 * and then activates it. The hex file is loaded once into a flat byte image, and every attempt
 * works from that image. An attempt runs strictly in order: init message, data chunks, validation
 * passes, activation; a failed stage skips the later ones and the next attempt starts again from
 * the init message. The message helpers report failure by throwing, while the stage methods turn
 * exceptions into a false or a validation code that upgrade() decides on. Differences seen between
 * read-back passes are kept in a history shared by the passes of one attempt.
 */
#include "agents/jox_minor_upgrade_p.h"

#include "image/dfu_buffer_writer_p.h"
#include "image/dfu_validation_history_p.h"
#include "agents/minor_upgrade_frames_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"

#include <core/version_keeper.h>
#include <unit/minor_upgrade_read_reply.h>
#include <runtime/iconnection_manager.h>
#include <runtime/iunit_proxy.h>
#include <unit/default_send_msg.h>
#include <unit/simple_seq_generator.h>

#include <algorithm>
#include <stdexcept>

namespace JOX {

namespace {

using namespace MinorUpgrade;
using detail::monitorLog;
using detail::withMonitor;

// Thrown by sendMSG() once the last send has gone without a reply.
const char* const noConfirmation =
    "There is no confirmation for upgrade msg - upgrade will be terminated! - all re-tries FAILED.";
// Every failure to read a chunk back ends in this one text, whether the index is out of range, the
// send failed or the answer is unusable.
const char* const noBuffer = "Something went wrong during getting minor upgrade buffer!";

/// The unit answered, but refused the message (a unit in its bootloader
/// refuses every minor-upgrade frame): the chunk did not arrive.
void requireAccepted(const std::shared_ptr<IReplyMessage>& reply)
{
    // The reply must not be null, which sendMSG() ensures by throwing when none arrives. Throwing
    // here ends the current flash transfer, so no later chunk is sent after a refused one.
    if (reply->getResult() != 1)
        throw std::runtime_error("The unit refused the upgrade message (cause " +
                                 std::to_string(reply->getResultDetail()) + ").");
}

// Rounds up so that a partly filled last chunk is counted: 1000 bytes in chunks of 300 give 3 + 1
// = 4, 900 bytes give exactly 3, and 0 bytes give 0. The chunk size must not be zero.
std::uint32_t chunksOf(std::uint32_t length, std::uint32_t chunkSize)
{
    return length / chunkSize + (length % chunkSize != 0 ? 1 : 0);
}

// Clamps before narrowing, since a plain cast would wrap: 70000 becomes 65535 here, where the cast
// alone would give 4464. Only log dumps are shortened by this, never the data compared or sent.
std::uint16_t dumpLength(std::uint32_t length)
{
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(length, 0xFFFF));
}

// Draws a number for a message about to be built. A resend in sendMSG() passes the same message
// object again and draws no new number.
std::uint8_t nextSequence()
{
    return SimpleSeqGenerator::getInstance()->next();
}

// Turns a builder's null result into an exception, so that callers can dereference the message
// without a check of their own.
std::unique_ptr<DefaultSendMsg> required(std::unique_ptr<DefaultSendMsg> message)
{
    if (!message)
        throw std::runtime_error("Minor upgrade message can't be built!");
    return message;
}

} // namespace

// The manager may be null; each attempt then finds no proxy and fails. The clock in the timings
// must be set, because upgrade() dereferences it unchecked.
JOXMinorUpgrade::JOXMinorUpgrade(IConnectionManager* manager, UpgradeTimings timings)
    : manager_(manager), timings_(std::move(timings))
{
}

// Flattens the loaded cells into the bytes to send. The result is empty when the writer holds no
// data, which upgrade() treats as an error.
std::vector<std::uint8_t> JOXMinorUpgrade::imageOf(const DFUBufferWriter& writer)
{
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!writer.findDataRange(first, last))
        return {};
    // Counted from cell 0 whatever the lowest loaded cell is, up to and with
    // the highest one.
    std::vector<std::uint8_t> image(std::size_t{last} + 1);
    // A cell value above 0xFF is not a byte and is sent as 0xFF, so gaps are filled and image
    // offsets stay equal to cell addresses. With data only in cells 4 to 7, the image has 8 bytes
    // and the data still starts at offset 4.
    for (std::uint32_t i = 0; i <= last; ++i) {
        const std::uint16_t cell = writer.cell(i);
        image[i] = cell <= 0xFF ? static_cast<std::uint8_t>(cell) : 0xFF;
    }
    return image;
}

// Returns true only when an attempt got as far as a sent activation. The two unnamed arguments
// have no effect. Nothing derived from std::exception leaves this method: it is logged and
// reported as false.
bool JOXMinorUpgrade::upgrade(std::string path, std::uint16_t, std::uint32_t elementId, bool, bool validate)
{
    try {
        std::vector<std::uint8_t> image;
        {
            // The block ends the writer's life as soon as the image is copied out, so the load
            // buffer is not held during the long transfer.
            DFUBufferWriter writer;
            if (!writer.init(LoadCapacity, LoadPageSize) || !writer.loadHexFile(path, 0, false))
                throw std::runtime_error("ERROR on conversion!");
            image = imageOf(writer);
        }
        if (image.empty())
            throw std::runtime_error("The firmware file holds no data: " + path);
        // Checked before the first message goes out, so an oversized file fails at once and uses
        // up no attempts.
        if (image.size() > MaxImageSize)
            throw std::runtime_error("The firmware image of " + std::to_string(image.size()) +
                                     " bytes needs more than " + std::to_string(MaxChunks) + " messages.");
        const auto length = static_cast<std::uint32_t>(image.size());

        DFUValidationHistory history;
        // The attempt limit is tested at the end of the body, so at least one attempt is made.
        // With minorAttempts at 3, retry runs through 0, 1 and 2, and the third failure returns
        // false.
        for (std::uint32_t retry = 0;; ++retry) {
            const auto start = timings_.clock->now();
            bool result = false;
            // Fetched anew for every attempt, so a unit that was absent in one attempt can be
            // found in the next.
            std::shared_ptr<IUnitProxy> proxy;
            if (manager_ != nullptr)
                (void)manager_->getProxy(proxy, elementId); // a unit gone leaves `proxy` empty
            if (proxy && sendFlashProgram(proxy, elementId, image.data(), length, path)) {
                bool activation = false;
                if (!validate) {
                    monitorLog("No validation required. Software will be activated.");
                    activation = true;
                } else {
                    // The flash has just been written again, so differences noted in an earlier
                    // attempt say nothing about its present content. Without the reset they could
                    // make this attempt look corrupted.
                    history.reset();
                    // Only Differs and Incomplete lead to another read-back. If the passes run out
                    // on one of them, activation stays false and the whole image is sent again in
                    // the next attempt.
                    for (std::uint32_t pass = 0; pass < timings_.minorValidationPasses && !activation; ++pass) {
                        monitorLog("VALIDATION iteration: " + std::to_string(pass));
                        // The explicit this-> is needed because the bool parameter named validate
                        // hides the method.
                        const int code = this->validate(proxy, elementId, image.data(), length, history);
                        if (code == MinorValidation::Equal) {
                            activation = true;
                        } else if (code == MinorValidation::AcceptedOnConditions) {
                            monitorLog("Conditional validation for Minor Upgrade SUCCESS.");
                            history.logHistory();
                            activation = true;
                        } else if (code == MinorValidation::Corrupted) {
                            monitorLog("Conditional validation for Minor Upgrade FAILED.");
                            history.logHistory();
                            // Reading again would not help once the same wrong byte was seen
                            // twice; only a new transfer can, so the remaining passes are dropped.
                            break;
                        } else if (code == MinorValidation::Incomplete) {
                            monitorLog("Conditional validation didn't properly finished - it should be retried.");
                        } else {
                            monitorLog("Validation for Minor Upgrade returned questionable data - re-try is mandatory.");
                        }
                    }
                    if (activation)
                        monitorLog("VALIDATION DONE - let's activate.");
                }
                if (activation)
                    result = activate(proxy, elementId);
            }
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timings_.clock->now() - start);
            monitorLog("Upgrade duration: " + std::to_string(seconds.count()) + " seconds.");
            if (result) {
                monitorLog("Minor upgrade SUCCESSFUL");
                return true;
            }
            monitorLog("Conditional upgrade FAILED...");
            if (retry + 1 >= timings_.minorAttempts) {
                monitorLog("Maximum number of re-tries reached, this upgrade will terminate...");
                return false;
            }
            monitorLog("Upgrade failed, starting re-try: " + std::to_string(retry + 1));
        }
    } catch (const std::exception& e) {
        // An exception that reaches this point, such as a file that can't be loaded, ends the
        // upgrade without further attempts. Failures inside the transfer and the validation are
        // caught in their own methods and do lead to a retry.
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    return false;
}

// Announces the image and then sends it chunk by chunk, waiting for an accepted reply before the
// next chunk. Any failure gives false; there is no resume from the middle.
bool JOXMinorUpgrade::sendFlashProgram(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId,
                                       const std::uint8_t* image, std::uint32_t length, const std::string& path)
{
    try {
        // Tested before the counts below are narrowed to 16 bits.
        if (length == 0 || length > MaxImageSize)
            throw std::runtime_error("Image of " + std::to_string(length) + " bytes can't be sent.");
        // The init message announces pages, while the data messages count chunks; the two divide
        // the same length by different sizes.
        const auto pages = static_cast<std::uint16_t>(chunksOf(length, PageSize));
        const auto chunks = static_cast<std::uint16_t>(chunksOf(length, DataChunkSize));
        withMonitor([&](IProgressMonitor& monitor) {
            monitor.setMainText("UPGRADE ID: " + std::to_string(elementId));
            monitor.setPartialRange(chunks);
            // Two main steps, transfer and validation: validate() sets the main value to 1 when it
            // starts and to 2 when a pass completes.
            monitor.setMainRange(2);
            monitor.setPartialText("Firmware upgrade");
        });
        monitorLog("Starting conditional firmware upgrade for ID: " + std::to_string(elementId));
        monitorLog("Sending flash file...");
        sendInitMessage(proxy, elementId, path, pages);
        for (std::uint32_t k = 0; k < chunks; ++k) {
            const std::uint32_t first = k * DataChunkSize;
            // The last chunk carries only what is left. For 1000 bytes in chunks of 300, chunk 3
            // starts at 900 and has 100 bytes.
            const auto size = static_cast<std::uint16_t>(std::min(DataChunkSize, length - first));
            auto message = required(buildMinorDataMessage(elementId, nextSequence(), chunks,
                                                          static_cast<std::uint16_t>(k), image + first, size));
            JOX_LOG(LogLevel::Debug, "Sending minor upgrade message(size: " << (31 + size) << "), iteration: " << k);
            requireAccepted(sendMSG(proxy, *message));
            withMonitor([](IProgressMonitor& monitor) { monitor.stepPartial(); });
        }
        monitorLog("Flash program sent.");
        return true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        return false;
    }
}

// Must be accepted before any data is sent. Returns true or throws, so the caller needs no check
// of the result.
bool JOXMinorUpgrade::sendInitMessage(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId,
                                      const std::string& path, std::uint16_t pages)
{
    VersionInfo version;
    // A file name without a version announces 0.0.0, as the unit expects.
    if (!VersionKeeper::parseVersionFromFileName(version, path, '-'))
        JOX_LOG(LogLevel::Warning, "No version in the file name " << path << ", announcing 0.0.0");
    auto message =
        required(buildMinorInitMessage(elementId, nextSequence(), pages, version.major, version.minor, version.build));
    JOX_LOG(LogLevel::Debug,
            "Sending minor upgrade init message(size: " << InitFrameSize << "), pages: " << pages);
    requireAccepted(sendMSG(proxy, *message));
    return true;
}

// Reads the whole image back once and compares it. A first pass with differences gives Differs. In
// a later pass, a difference already reported gives Corrupted, and only new ones give
// AcceptedOnConditions. For example, byte 10 wrongly read as 0x12 in passes 0 and 1 is taken as
// bad flash; read as 0x12 and then 0x13, it is taken as a read error.
int JOXMinorUpgrade::validate(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId,
                              const std::uint8_t* image, std::uint32_t length, DFUValidationHistory& history)
{
    try {
        const auto reads = static_cast<std::uint16_t>(chunksOf(length, ReadChunkSize));
        withMonitor([&](IProgressMonitor& monitor) {
            monitor.setPartialRange(reads);
            monitor.setMainValue(1);
            monitor.setPartialText("Firmware validation");
        });
        monitorLog("Starting firmware validation for ID: " + std::to_string(elementId));
        std::vector<std::uint8_t> downloaded(length, 0xFF);
        for (std::uint32_t j = 0; j < reads; ++j) {
            // One failed chunk throws and gives up the pass. The comparison has not started by
            // then, so the history gains no reports and its iteration does not advance.
            readBackChunk(proxy, elementId, downloaded.data() + std::size_t{j} * ReadChunkSize, length, j, reads);
            withMonitor([](IProgressMonitor& monitor) { monitor.stepPartial(); });
        }
        const std::uint32_t pass = history.currentIteration();
        JOX_LOG(LogLevel::Info, "Starting validation based on history iteration: " << pass);

        // A full match wins in any pass, whatever earlier passes reported.
        int code = MinorValidation::Equal;
        if (std::equal(downloaded.begin(), downloaded.end(), image)) {
            JOX_LOG(LogLevel::Info, "VALIDATION SUCCESSFUL!");
            monitorLog("Validation successful for ID: " + std::to_string(elementId));
        } else {
            JOX_LOG(LogLevel::Warning, "Buffers are not the same! VALIDATION failed! - let's check what was wrong...");
            bool repeated = false;
            for (std::uint32_t i = 0; i < length && !repeated; ++i) {
                if (image[i] == downloaded[i])
                    continue;
                JOX_LOG(LogLevel::Warning, "DIFFERENT (Byte: " << i << "), Size of flash: " << length
                                                               << ", Flash file: " << int{image[i]}
                                                               << ", Downloaded: " << int{downloaded[i]});
                if (pass > 0) {
                    bool before = false;
                    // All earlier passes of this attempt are searched, not just the last one, and
                    // the value read must match as well as the offset.
                    for (std::uint32_t k = 0; k < pass && !before; ++k)
                        before = history.reportedBefore(k, i, downloaded[i]);
                    if (before) {
                        monitorLog("Previous iteration of VALIDATION reported at least 1 same byte. We can consider "
                                   "that FLASH program is corrupted.");
                        repeated = true;
                    } else {
                        JOX_LOG(LogLevel::Info, "There are not matching iterations in this and previous validation "
                                                "buffers - this validation is considered to be succesful - "
                                                "Conditionally.");
                    }
                }
                // Reported under the current pass, which the search above leaves out, so a
                // difference is never matched against itself.
                history.report(i, downloaded[i]);
            }
            if (repeated) {
                JOX_LOG(LogLevel::Error, "CONDITIONAL VALIDATION FAILED - at least 1 BYTE was read twice with wrong value!");
                JOX_LOG(LogLevel::Error, "VALIDATION failed based on conditional data (Minor upgrade) (at least 2 "
                                         "iterations reported a problem with a particular byte)");
                // The buffers themselves go to the dump level only: they may be
                // megabytes long.
                JOX_LOG(LogLevel::Warning, "DOWNLOADED/VALIDATION BUFFER: ");
                JOX_LOG(detail::LogLevelDump, hexText(downloaded.data(), dumpLength(length)));
                JOX_LOG(LogLevel::Warning, "BUFFER FROM FILE: ");
                JOX_LOG(detail::LogLevelDump, hexText(image, dumpLength(length)));
                code = MinorValidation::Corrupted;
            } else if (pass > 0) {
                JOX_LOG(LogLevel::Info, "Conditional validation accepted.");
                code = MinorValidation::AcceptedOnConditions;
            } else {
                JOX_LOG(LogLevel::Info, "Conditional validation failed.");
                code = MinorValidation::Differs;
            }
            monitorLog("Validation for ID: " + std::to_string(elementId) + " - Return code: " + std::to_string(code));
        }
        // Closes the pass so that the next one compares against its reports. This must come after
        // the comparison loop.
        history.nextIteration();
        withMonitor([](IProgressMonitor& monitor) { monitor.setMainValue(2); });
        return code;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        return MinorValidation::Incomplete;
    }
}

// Fetches one chunk into its place in the caller's buffer. The length is that of the whole image,
// not of the chunk, and is used to cut the last request short; the destination must have room for
// that many bytes.
void JOXMinorUpgrade::readBackChunk(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId,
                                    std::uint8_t* destination, std::uint32_t length, std::uint64_t chunkIndex,
                                    std::uint16_t chunkCount)
{
    const std::uint64_t first = chunkIndex * ReadChunkSize;
    if (first >= length)
        throw std::runtime_error(noBuffer);
    const auto size = static_cast<std::uint16_t>(std::min<std::uint64_t>(length - first, ReadChunkSize));
    auto message = required(buildMinorReadRequest(elementId, nextSequence(), chunkCount,
                                                  static_cast<std::uint16_t>(chunkIndex), size));
    JOX_LOG(LogLevel::Debug, "Sending minor upgrade read request message (size: " << ReadRequestSize
                                                                                  << "), iteration: " << chunkIndex);
    std::shared_ptr<IReplyMessage> reply;
    try {
        reply = sendMSG(proxy, *message);
    } catch (const std::runtime_error& e) {
        JOX_LOG(LogLevel::Error, "Send operation failed for iteration: " << chunkIndex << ", ex: " << e.what());
        // Replaces the cause, already logged, with the common text. To validate() every failed
        // read means the same: Incomplete.
        throw std::runtime_error(noBuffer);
    }
    // A reply of another type leaves the pointer null and is handled below as a failed read.
    const auto readReply = std::dynamic_pointer_cast<JOXMinorUpgradeReadReply>(reply);
    const MinorUpgradeReadBlock* block = readReply ? readReply->getBlock() : nullptr;
    // A shorter answer than asked for is a failed read: the bytes it lacks
    // would otherwise pass for read-back data.
    if (block == nullptr || block->valid == 0 || block->bytes.empty() || block->bytes.size() < size) {
        JOX_LOG(LogLevel::Info, "Buffer NOT received for iteration: " << chunkIndex << ", size: "
                                                                      << (block ? block->bytes.size() : 0));
        throw std::runtime_error(noBuffer);
    }
    JOX_LOG(LogLevel::Debug, "Buffer received for iteration: " << chunkIndex << ", size: " << block->bytes.size());
    JOX_LOG(LogLevel::Debug, hexText(block->bytes.data(), size));
    // Copies just the requested size; surplus bytes in the answer are ignored, which keeps the
    // last chunk inside the buffer.
    std::copy(block->bytes.begin(), block->bytes.begin() + size, destination);
}

// Sends the activation until one send succeeds. Unlike the other messages it waits for no reply,
// so true means that the message was sent, not that the unit confirmed it.
bool JOXMinorUpgrade::activate(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId)
{
    withMonitor([](IProgressMonitor& monitor) { monitor.setPartialText("Firmware activation"); });
    monitorLog("Starting conditional firmware activation for ID: " + std::to_string(elementId));
    auto message = buildMinorActivation(elementId);
    // A message that could not be built skips the loop and ends in false, instead of throwing as
    // required() would.
    for (std::uint32_t send = 0; message && send < timings_.minorSends; ++send) {
        if (send > 0)
            monitorLog("Can't send message to ID: " + std::to_string(elementId));
        if (proxy->send(*message))
            return true;
    }
    JOX_LOG(LogLevel::Info, "All tries failed - terminating.");
    monitorLog("Can't send message to ID: " + std::to_string(elementId) + "All tries failed - terminating.");
    return false;
}

// Sends and waits for the reply, repeating only when none came; a refusal counts as a reply and is
// returned for the caller to judge. The result is never null.
std::shared_ptr<IReplyMessage> JOXMinorUpgrade::sendMSG(const std::shared_ptr<IUnitProxy>& proxy,
                                                        DefaultSendMsg& message)
{
    std::shared_ptr<IReplyMessage> reply = proxy->sendAndWait(message, timings_.minorReplyWaitMs);
    // The first send is already done, so minorSends counts it too: with 3, retry takes the values
    // 0 and 1, giving three sends in all. A setting of 0 still sends once.
    for (std::uint32_t retry = 0; !reply && retry + 1 < timings_.minorSends; ++retry) {
        JOX_LOG(LogLevel::Info, "sendMSG - Retry: " << retry);
        reply = proxy->sendAndWait(message, timings_.minorReplyWaitMs);
    }
    if (!reply) {
        JOX_LOG(LogLevel::Info, "All tries failed - terminating.");
        throw std::runtime_error(noConfirmation);
    }
    return reply;
}

} // namespace JOX
