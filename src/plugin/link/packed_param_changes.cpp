/*
 * Packs parameter changes into two flat lists in input order, two entries per ordinary change and
 * four per high one, with a limit on each kind.
 */
#include <plugin_link/packed_param_changes.h>

#include <plugin_model/param_change_bean.h>

namespace JOX {

bool packParamChanges(const std::vector<ParamChangeBean>& changes, PackedParamChanges& out)
{
    out.bytes.clear();
    out.words.clear();
    // Counting first lets an oversized batch fail before anything is written; `out` is then left
    // empty.
    std::size_t highCount = 0;
    for (const auto& change : changes)
        highCount += change.isHighParam() ? 1 : 0;
    const std::size_t byteCount = changes.size() - highCount;
    if (highCount > PackedParamChanges::MaxEntries || byteCount > PackedParamChanges::MaxEntries)
        return false;
    out.bytes.reserve(byteCount * 2);
    out.words.reserve(highCount * 4);
    for (const auto& change : changes) {
        const std::uint16_t value = change.getValue();
        // A high value 0x1234 becomes id, 0, 0x34, 0x12.
        if (change.isHighParam()) {
            out.words.push_back(change.getParamId());
            out.words.push_back(0);
            out.words.push_back(static_cast<std::uint8_t>(value & 0xFF));
            out.words.push_back(static_cast<std::uint8_t>(value >> 8));
        } else {
            out.bytes.push_back(change.getParamId());
            out.bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        }
    }
    return true;
}

} // namespace JOX
