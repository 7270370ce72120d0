#pragma once
// The identifier scheme of plug-in parameters. Channel c (0..15) owns the ids
// c * 2000 + local, local 0..98; 99..1999 are plug-in-wide ("extended")
// parameters, of which 1000..1999 are commands; 255 is reserved.

#include <cstdint>

namespace JOX::ParamIds {

inline constexpr std::uint32_t ChannelStride = 2000;
inline constexpr std::uint32_t LocalCount = 99; ///< local numbers 0..98
inline constexpr std::uint32_t FirstExtended = 99;
inline constexpr std::uint32_t FirstCommand = 1000;
inline constexpr std::uint32_t Reserved = 255;
inline constexpr std::uint32_t MaxChannels = 16;
inline constexpr std::uint32_t MaxBanks = 40;
inline constexpr std::uint32_t ConfigsPerBank = 3;

/// Whether an id is plug-in-wide (99..1999) rather than a channel's.
inline constexpr bool isExtended(std::uint32_t id)
{
    return id >= FirstExtended && id < ChannelStride;
}

// Pairing of the instance with its unit.
inline constexpr std::uint32_t PluginId = 100;
inline constexpr std::uint32_t ConnectionId = 101;
inline constexpr std::uint32_t ConnectionSlot = 102;
inline constexpr std::uint32_t ConnectionStatus = 103;
inline constexpr std::uint32_t ConnectionIndex = 104;
inline constexpr std::uint32_t ConnectionToggle = 105;
inline constexpr std::uint32_t PluginIdStereo = 107;
inline constexpr std::uint32_t ConnectionIdStereo = 108;
inline constexpr std::uint32_t ConnectionSlotStereo = 109;
inline constexpr std::uint32_t ConnectionStatusStereo = 110;
inline constexpr std::uint32_t ConnectionIndexStereo = 111;
inline constexpr std::uint32_t ConnectionToggleStereo = 112;
inline constexpr std::uint32_t ConnectionOnStartUp = 114;
inline constexpr std::uint32_t ConnectionOnStartUpStereo = 115;
inline constexpr std::uint32_t StartUpOngoing = 116;
inline constexpr std::uint32_t ConnectionVirtualId = 119;
inline constexpr std::uint32_t ConnectionTip = 120;
/// The unit mode (the submode of the unit's mode setup).
inline constexpr std::uint32_t UnitMode = 121;
/// The mode of the unit's mode setup.
inline constexpr std::uint32_t UnitSetupMode = 122;
inline constexpr std::uint32_t ConnectionTipAC = 123;
inline constexpr std::uint32_t ConnectionTipNC = 124;
inline constexpr std::uint32_t MetersIn = 125;
inline constexpr std::uint32_t MetersOut = 126;
inline constexpr std::uint32_t CExtClientMode = 127;
inline constexpr std::uint32_t TipRLinks = 128;
/// Plain value of `ConnectionId` and `ConnectionIdStereo` while not paired.
inline constexpr std::uint32_t NoConnection = 65530;
/// Plain value of `ConnectionVirtualId` while no virtual channel is chosen:
/// the unit as a whole is addressed.
inline constexpr std::uint8_t NoVirtualChannel = 250;

// Configuration and editor parameters.
inline constexpr std::uint32_t ConfigBank = 131;
inline constexpr std::uint32_t Config = 132;
inline constexpr std::uint32_t GuiScale = 133;
inline constexpr std::uint32_t GuiX = 134;
inline constexpr std::uint32_t GuiY = 135;
inline constexpr std::uint32_t GuiXMono = 136;
inline constexpr std::uint32_t GuiYMono = 137;
inline constexpr std::uint32_t DrawPlot = 138;
inline constexpr std::uint32_t DrawEqPlot = 139;
inline constexpr std::uint32_t PluginType = 140;
inline constexpr std::uint32_t DrawPlotMono = 141;
inline constexpr std::uint32_t UiMode = 142;
inline constexpr std::uint32_t GuiXClassic = 143;
inline constexpr std::uint32_t GuiYClassic = 144;
inline constexpr std::uint32_t GuiXMonoClassic = 145;
inline constexpr std::uint32_t GuiYMonoClassic = 146;

// Commands.
inline constexpr std::uint32_t Undo = 1000;
inline constexpr std::uint32_t Redo = 1001;
inline constexpr std::uint32_t Menu = 1010;
inline constexpr std::uint32_t CopyPreset = 1014;
inline constexpr std::uint32_t PastePreset = 1015;
inline constexpr std::uint32_t PresetPrevious = 1016;
inline constexpr std::uint32_t PresetNext = 1017;
inline constexpr std::uint32_t PresetSelect = 1018;
inline constexpr std::uint32_t PresetSave = 1019;
inline constexpr std::uint32_t PresetSaveAs = 1020;
inline constexpr std::uint32_t PresetInfo = 1021;
inline constexpr std::uint32_t ChannelName = 1022;
inline constexpr std::uint32_t ChannelSelect = 1023;
inline constexpr std::uint32_t ConfigBankPrevious = 1024;
inline constexpr std::uint32_t ConfigBankNext = 1025;

/// Dense numbering of every id the scheme gives, for tables indexed by id:
/// ids below one channel stride (channel 0 and the extended ones) are their
/// own slot, the local numbers of channels 1..15 follow. `SlotCount` for any
/// other id.
inline constexpr std::uint32_t SlotCount = ChannelStride + (MaxChannels - 1) * LocalCount;
inline constexpr std::uint32_t slotOf(std::uint32_t id)
{
    if (id < ChannelStride)
        return id;
    const std::uint32_t channel = id / ChannelStride;
    const std::uint32_t local = id - channel * ChannelStride;
    if (channel >= MaxChannels || local >= LocalCount)
        return SlotCount;
    return ChannelStride + (channel - 1) * LocalCount + local;
}

} // namespace JOX::ParamIds
