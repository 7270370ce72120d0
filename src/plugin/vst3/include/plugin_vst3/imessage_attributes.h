#pragma once

#include <cstdint>

namespace JOX::Vst {

/// Read access to the attributes of one controller-processor message, as
/// the message decoders need it. The format adapter implements it over the
/// host's attribute list; tests and fuzz targets over a plain table.
/// Attribute ids are C strings. Implementations never throw.
class IMessageAttributes {
public:
    virtual ~IMessageAttributes() = default;

    /// The 64-bit integer attribute `id`; false when it is missing.
    virtual bool getInt(const char* id, std::int64_t& value) const = 0;
    /// The 64-bit float attribute `id`; false when it is missing.
    virtual bool getFloat(const char* id, double& value) const = 0;
    /// The binary attribute `id`: its bytes stay valid as long as the
    /// message lives; false when it is missing.
    virtual bool getBinary(const char* id, const void*& data, std::uint32_t& size) const = 0;
};

} // namespace JOX::Vst
