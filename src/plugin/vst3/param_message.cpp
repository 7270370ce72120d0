/*
 * Builds and reads the messages that pass between the processor and the controller. A parameter's
 * number travels inside the message identifier, so the formatter appends it in decimal and the
 * decoder finds the prefix and reads the digits back. The classifiers match whole identifiers and
 * send the rest to Other. The spectrum decoder copies the binary data out, so the frame doesn't
 * depend on the message's lifetime. No state is kept between calls.
 */
#include <plugin_vst3/param_message.h>

#include <plugin_vst3/imessage_attributes.h>

#include <core/logger/log.h>
#include <core/number_text.h>

#include <algorithm>
#include <cstring>

namespace JOX::Vst {

bool isProcessorParamTag(std::uint32_t tag)
{
    return std::find(std::begin(ProcessorParamTags), std::end(ProcessorParamTags), tag) !=
           std::end(ProcessorParamTags);
}

const char* formatParamMessageId(std::uint32_t tag, bool linked, ParamMessageIdBuffer& buffer)
{
    const char* prefix = linked ? MessageId::LinkedParamPrefix : MessageId::ParamPrefix;
    const std::size_t prefixLength = std::strlen(prefix);
    std::memcpy(buffer, prefix, prefixLength);
    // Ten digits hold the largest 32-bit tag, 4294967295. With the 17-character linked prefix and
    // the terminator that makes 28 of the buffer's 32 characters.
    char digits[10];
    std::size_t count = 0;
    // The digits come out last first, so 139 is stored as 9, 3, 1 and copied back in reverse.
    // Testing after the first pass gives tag 0 its one digit.
    do {
        digits[count++] = static_cast<char>('0' + tag % 10);
        tag /= 10;
    } while (tag != 0);
    std::size_t at = prefixLength;
    while (count > 0)
        buffer[at++] = digits[--count];
    buffer[at] = '\0';
    return buffer;
}

bool decodeParamMessage(std::string_view identifier, const IMessageAttributes* attributes, ParamMessage& message)
{
    message.tag = NoParamTag;
    std::size_t numberStart = 0;
    // The longer prefix must be tried first: "JOX_PARAM_LINKED_5" also contains "JOX_PARAM_", and
    // the rest would then be "LINKED_5", which has no number.
    if (const auto at = identifier.find(MessageId::LinkedParamPrefix); at != std::string_view::npos) {
        message.linked = true;
        numberStart = at + std::strlen(MessageId::LinkedParamPrefix);
    } else if (const auto plain = identifier.find(MessageId::ParamPrefix); plain != std::string_view::npos) {
        message.linked = false;
        numberStart = plain + std::strlen(MessageId::ParamPrefix);
    } else {
        return false;
    }
    const NumberRead<std::int64_t> number =
        readLeadingInteger(identifier.substr(numberStart), NumberRange::of<std::int32_t>());
    switch (number.error) {
    case NumberError::NoNumber:
        JOX_LOG(LogLevel::Error, "Exception: invalid stoi argument");
        return false;
    case NumberError::OutOfRange:
        JOX_LOG(LogLevel::Error, "Exception: stoi argument out of range");
        return false;
    case NumberError::None: break;
    }
    // A negative number wraps, so "-1" becomes tag 4294967295 and is not refused here.
    message.tag = static_cast<std::uint32_t>(static_cast<std::int32_t>(number.value));
    if (message.tag == NoParamTag)
        return false;
    double value = 0.0;
    if (attributes == nullptr || !attributes->getFloat(MessageAttr::Value, value)) {
        JOX_LOG(LogLevel::Warning, "Something went wrong during message decoding of VST3 of param: " << message.tag);
        return false;
    }
    message.value = static_cast<float>(value);
    return true;
}

ProcessorMessage classifyProcessorMessage(std::string_view identifier)
{
    if (identifier == MessageId::PluginId)
        return ProcessorMessage::PluginId;
    if (identifier == MessageId::PluginIdStereo)
        return ProcessorMessage::PluginIdStereo;
    if (identifier == MessageId::UnitModeParam)
        return ProcessorMessage::UnitMode;
    if (identifier == MessageId::DrawEqPlotParam)
        return ProcessorMessage::DrawEqPlot;
    return ProcessorMessage::Other;
}

ControllerMessage classifyControllerMessage(std::string_view identifier)
{
    if (identifier == MessageId::ConnectionId)
        return ControllerMessage::ConnectionId;
    if (identifier == MessageId::EqData)
        return ControllerMessage::EqData;
    return ControllerMessage::Other;
}

bool decodeSpectrumFrame(const IMessageAttributes& attributes, SpectrumFrame& frame)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    if (!attributes.getBinary(MessageAttr::EqData, data, size))
        return false;
    // Whole floats only: 10 bytes give 2 floats and the last 2 bytes are ignored.
    const std::size_t count = size / sizeof(float);
    if (count > MaxSpectrumFloats || (data == nullptr && count > 0))
        return false;
    std::int64_t channel = 0;
    if (!attributes.getInt(MessageAttr::Channel, channel))
        channel = 0;
    frame.channel = channel;
    frame.bins.resize(count);
    if (count > 0)
        std::memcpy(frame.bins.data(), data, count * sizeof(float));
    return true;
}

} // namespace JOX::Vst
