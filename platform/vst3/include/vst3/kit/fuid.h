#pragma once
// A 16-byte class identifier and its text form.

#include <vst3/types.h>

#include <string>

namespace Steinberg {

/// Bytes as a Linux host sees them: the 32-digit text form lists the bytes
/// in order (makeInterfaceId's layout).
class FUID {
public:
    FUID();
    FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4);
    explicit FUID(const TUID uid);

    /// Reads 32 hexadecimal digits; false (and the id unchanged) for any
    /// other text.
    bool fromString(const char8* text);
    /// The 32 upper-case hexadecimal digits.
    std::string toString() const;
    /// False for the all-zero id.
    bool isValid() const;
    void toTUID(TUID out) const;
    const int8* data() const { return data_; }
    operator const int8*() const { return data_; }

    friend bool operator==(const FUID& a, const FUID& b);

private:
    TUID data_;
};

} // namespace Steinberg
