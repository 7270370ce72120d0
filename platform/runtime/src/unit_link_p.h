#pragma once
// The runtime's share of a plug-in's unit link: the queue that carries the
// link's writes without making the writer wait, the registry of parameter
// listeners, and the decoding of what units report.

#include <runtime/iparameter_change_listener.h>
#include <runtime/unit_link_records.h>
#include <unit/custom_free.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace JOX::detail {

class Runtime;

/// Hands a frame to the sender thread; false when the queue is full or the
/// runtime is not connected. Never waits for the unit or for I/O.
bool queueUnitLinkFrame(Runtime& runtime, std::uint32_t elementId, std::vector<std::uint8_t> frame);
/// The same for a frame built in a (pooled) block of `size` bytes, which the
/// queue holds as it is.
bool queueUnitLinkFrame(Runtime& runtime, std::uint32_t elementId, FramePtr frame, std::uint32_t size);
/// Waits until every frame queued so far went out (for requests that must not
/// overtake earlier writes). Not on the runtime's thread.
void flushUnitLinkFrames();
/// Stops the sender thread (the runtime disconnects) once the frames queued
/// so far went out, waiting at most 2 s; what is left then is dropped (and
/// logged). Not on the runtime's thread.
void stopUnitLinkFrames();

void addParameterListener(IParameterChangeListener* listener, std::uint32_t unit);
/// Removes every registration of `listener` for `unit`; waits for its running
/// callback unless called from it.
void removeParameterListener(IParameterChangeListener* listener, std::uint32_t unit);

/// Delivers a frame from a unit to the parameter listeners when it is one of
/// the unit link's reports (then true). Runtime's thread.
bool deliverUnitLinkFrame(std::uint32_t elementId, std::span<const std::uint8_t> frame);
/// Whether `deliverUnitLinkFrame` would take the frame; decodes no body.
/// Any thread.
bool isUnitLinkReport(std::span<const std::uint8_t> frame);

/// Decoders of unit-link payloads (the body after the header; a channel-
/// wrapped frame's body after its two bytes). Empty when a length disagrees.
std::optional<UnitStateReport> decodeUnitState(std::span<const std::uint8_t> body, std::uint8_t& vid);
std::optional<UnitModeReport> decodeUnitModes(std::span<const std::uint8_t> body, std::uint8_t& vid);

} // namespace JOX::detail
