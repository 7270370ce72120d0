// One controller-processor message of arbitrary content: the identifier and
// the attributes a peer could send. Input: one flag byte (bit 0 "VALUE",
// bit 1 "Channel", bit 2 "EQData" present), eight bytes of the value (also
// the channel), then the identifier up to the first zero byte and the
// binary attribute after it.
#include <plugin_vst3/imessage_attributes.h>
#include <plugin_vst3/param_message.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Stands in for the peer's attribute list when a message is decoded. Each getter answers for one
// attribute name, and then only if its flag was set from the input. In the other cases it returns
// false and leaves the output arguments untouched, so a decoder sees a missing attribute just as
// it would see one asked for under another name.
class FuzzAttributes : public JOX::Vst::IMessageAttributes {
public:
    bool getInt(const char* id, std::int64_t& value) const override
    {
        if (!hasChannel || std::strcmp(id, JOX::Vst::MessageAttr::Channel) != 0)
            return false;
        value = channel;
        return true;
    }
    bool getFloat(const char* id, double& value) const override
    {
        if (!hasValue || std::strcmp(id, JOX::Vst::MessageAttr::Value) != 0)
            return false;
        value = number;
        return true;
    }
    bool getBinary(const char* id, const void*& data, std::uint32_t& size) const override
    {
        if (!hasBinary || std::strcmp(id, JOX::Vst::MessageAttr::EqData) != 0)
            return false;
        // Hands out a view into the fuzz input, not a copy, so the pointer is good only while that
        // input lives. With the flag set and no bytes behind it, this still returns true with size
        // 0.
        data = binary.data();
        size = static_cast<std::uint32_t>(binary.size());
        return true;
    }

    bool hasValue = false;
    bool hasChannel = false;
    bool hasBinary = false;
    double number = 0.0;
    std::int64_t channel = 0;
    std::string_view binary;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One flag byte plus eight value bytes are the least that can be read below; with exactly 9
    // the identifier and the binary are both empty.
    if (size < 9)
        return 0;
    FuzzAttributes attributes;
    attributes.hasValue = (data[0] & 1) != 0;
    attributes.hasChannel = (data[0] & 2) != 0;
    attributes.hasBinary = (data[0] & 4) != 0;
    // The same eight bytes become both the double and the channel. Any bit pattern can occur, so
    // the decoder also meets NaN and infinities. memcpy is used because data + 1 need not be
    // aligned.
    std::memcpy(&attributes.number, data + 1, sizeof(double));
    std::memcpy(&attributes.channel, data + 1, sizeof(std::int64_t));
    const std::string_view rest(reinterpret_cast<const char*>(data + 9), size - 9);
    const auto split = rest.find('\0');
    const std::string identifier(rest.substr(0, split));
    // With "ab", a zero byte and "cd" after the header, the identifier is "ab" and the binary is
    // "cd". Without a zero byte the identifier takes everything and the binary stays empty.
    attributes.binary = split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1);

    JOX::Vst::ParamMessage message;
    if (JOX::Vst::decodeParamMessage(identifier, &attributes, message)) {
        if (message.tag == JOX::Vst::NoParamTag || !attributes.hasValue ||
            identifier.find(JOX::Vst::MessageId::ParamPrefix) == std::string::npos)
            __builtin_trap();
        // The identifier a sender builds for the decoded message decodes the same.
        JOX::Vst::ParamMessageIdBuffer buffer;
        JOX::Vst::ParamMessage again;
        // Tags above the largest signed 32-bit value skip the round trip. The comparison reads the
        // second message only after its decoding succeeded.
        if (message.tag <= 2147483647u &&
            (!JOX::Vst::decodeParamMessage(JOX::Vst::formatParamMessageId(message.tag, message.linked, buffer),
                                           &attributes, again) ||
             again.tag != message.tag || again.linked != message.linked))
            __builtin_trap();
    }
    (void)JOX::Vst::classifyProcessorMessage(identifier);
    (void)JOX::Vst::classifyControllerMessage(identifier);

    JOX::Vst::SpectrumFrame frame;
    if (JOX::Vst::decodeSpectrumFrame(attributes, frame)) {
        // The division rounds down: 10 binary bytes must give 2 bins, and the comparison then
        // covers 8 bytes. The empty test keeps a null pointer away from memcmp.
        if (!attributes.hasBinary || frame.bins.size() != attributes.binary.size() / 4 ||
            frame.bins.size() > JOX::Vst::MaxSpectrumFloats ||
            (!frame.bins.empty() && std::memcmp(frame.bins.data(), attributes.binary.data(), frame.bins.size() * 4) != 0))
            __builtin_trap();
    }
    return 0;
}
