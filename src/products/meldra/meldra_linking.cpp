/*
 * Computes what a change on one channel does to the channels linked with it, and configures the
 * linkers that apply these rules. The link type function says whether and how a row links, while
 * the value function rewrites the request's targets in place, by group or by pair. Both reach a
 * linker as callbacks through the settings, together with the track mode mapping. The factory
 * keeps one copy of the settings and builds a new linker from it on each call.
 */
#include <products_meldra/meldra_linking.h>

#include <plugin_model/link_target.h>

#include <algorithm>

namespace JOX {

namespace MeldraLinking {

namespace {

// These repeat row numbers of the parameter table, so renumbering a row there means changing it
// here too.
constexpr std::uint8_t Level = 9;
constexpr std::uint8_t Thd = 10;
constexpr std::uint8_t VolumeTrim = 14;
constexpr std::uint8_t Balance = 18;

bool isFader(std::uint8_t local)
{
    return local == Level || local == Thd || local == VolumeTrim;
}

void markAll(const LinkedValuesRequest& r)
{
    for (std::uint8_t i = 0; i < r.count; ++i)
        r.targets[i].applied = 1;
}

/// The largest move toward the new value that keeps every member in range.
int groupDelta(const LinkedValuesRequest& r)
{
    const int first = r.targets[0].value;
    const int wanted = r.value;
    int delta = 0;
    if (wanted > first) {
        delta = std::min<int>(wanted, r.remoteMax) - first;
        // The step only shrinks, whatever the member order. With a maximum of 200, members at 100
        // and 180 and a wanted 150, it drops from 50 to 20, giving 120 and 200.
        for (std::uint8_t i = 1; i < r.count; ++i)
            if (r.targets[i].value + delta > r.remoteMax)
                delta = r.remoteMax - r.targets[i].value;
    } else if (wanted < first) {
        delta = std::max<int>(wanted, r.remoteMin) - first;
        for (std::uint8_t i = 1; i < r.count; ++i)
            if (r.targets[i].value + delta < r.remoteMin)
                delta = r.remoteMin - r.targets[i].value;
    }
    return delta;
}

void linkGroup(const LinkedValuesRequest& r)
{
    if (r.mode == Relative) {
        // Worked out before any write, because target 0 is both the reference for the step and the
        // first value to change.
        const int delta = groupDelta(r);
        for (std::uint8_t i = 0; i < r.count; ++i)
            r.targets[i].value = static_cast<std::uint16_t>(r.targets[i].value + delta);
    } else {
        for (std::uint8_t i = 0; i < r.count; ++i)
            r.targets[i].value = r.value;
    }
    markAll(r);
}

/// A relative pair: the partner keeps its offset; where it would leave the
/// range it stops at the end and the edited channel gives way.
void linkFaderPair(const LinkedValuesRequest& r)
{
    const float lo = r.remoteMin;
    const float hi = r.remoteMax;
    const float a = r.targets[0].value;
    const float b = r.targets[1].value;
    const float n = r.value;
    // With a range of 0 to 200, channels at 100 and 150 and a new value of 170, the partner would
    // reach 220; it stops at 200 and the edited channel settles at 150.
    float u = n - a + b;
    float first = n;
    if (u < lo) {
        u = lo;
        first = lo - b + a;
    } else if (u > hi) {
        u = hi;
        first = (hi - b) + a;
    }
    r.targets[0].value = static_cast<std::uint16_t>(std::clamp(first, lo, hi));
    r.targets[1].value = static_cast<std::uint16_t>(std::clamp(u, lo, hi));
    r.targets[0].applied = 1;
    r.targets[1].applied = 1;
}

void linkPair(const LinkedValuesRequest& r)
{
    // The offset needs a partner to read, so a lone fader falls through and takes the new value as
    // given.
    if (isFader(r.local) && r.mode != Absolute && r.count >= 2) {
        linkFaderPair(r);
        return;
    }
    r.targets[0].value = r.value;
    r.targets[0].applied = 1;
    if (r.mode != Absolute && r.count >= 2) {
        r.targets[1].value = r.value;
        r.targets[1].applied = 1;
    }
}

} // namespace

// Leaves the type untouched when it returns false, so the result must be tested first.
bool linkType(std::uint8_t local, std::uint32_t& type)
{
    switch (local) {
    case Level:
    case Thd:
    case VolumeTrim: type = Relative; return true;
    case 11:
    case 12:
    case 15:
    case 16:
    case 17:
    case 19:
    case 52: type = Absolute; return true;
    default: return false;
    }
}

bool linkValues(const LinkedValuesRequest& request)
{
    // Refuses before touching a target; the helpers below use target 0 without checking.
    if (request.local == Balance || request.count == 0 || request.targets == nullptr)
        return false;
    // A group request in mode 2 takes the pair path, which writes at most two targets.
    if (request.group && request.mode != 2)
        linkGroup(request);
    else
        linkPair(request);
    return true;
}

std::uint8_t trackMode(std::uint16_t value)
{
    return value == 2 ? StereoLink : static_cast<std::uint8_t>(value);
}

} // namespace MeldraLinking

ParamLinkerSettings meldraLinkerSettings(std::int32_t channelStride)
{
    ParamLinkerSettings s;
    s.channelStride = channelStride;
    s.channelCount = 16;
    s.linkModeParam = 13;
    s.groupParam = 15;
    s.groupCount = 4;
    // Covers rows 0 to 19, so Channel Color (52) links without a switch of its own.
    s.switchedRows = 20;
    s.linkValues = &MeldraLinking::linkValues;
    s.linkType = &MeldraLinking::linkType;
    s.trackMode = &MeldraLinking::trackMode;
    s.skipPairedSecond = true;
    return s;
}

ParamLinkerEmbFactory::ParamLinkerEmbFactory(ParamLinkerSettings settings)
    : settings_(std::move(settings))
{
}

std::unique_ptr<IParamLinker> ParamLinkerEmbFactory::create()
{
    const ParamLinkerSettings& s = settings_;
    auto linker = std::make_unique<ParamLinkerEmbWrapper>(s.channelStride, s.channelCount, s.linkModeParam,
                                                          s.quadParam, s.groupParam, s.groupCount, s.switchedRows,
                                                          s.linkValues, s.linkType);
    // The mapping is optional and goes in through a setter, as it is not among the constructor
    // arguments above.
    if (s.trackMode)
        linker->setMapLinkMode(s.trackMode);
    linker->setSkipPairedOdd(s.skipPairedSecond);
    return linker;
}

} // namespace JOX
