#pragma once
// The factories the UI libraries export: vxm_view the starter, controller and
// MIDI-mapping windows, fleet_view the manage window. Each returns a new
// window object; the program's window holder keeps it until the holder goes.
// The programs import them by name and hand them to their host panels as
// plain function pointers (the `...Factory` types); a panel treats an empty
// result as an error and asks again on a later panel event.
// The standard string, vector and shared-pointer types cross the library
// boundary: programs and UI libraries are built with the same compiler and
// the same shared standard library.

#include <views_contract/ijox_controller_window.h>
#include <views_contract/ijox_manage_window.h>
#include <views_contract/ijox_midi_mapping_window.h>
#include <views_contract/ijox_starter_window.h>

#include <memory>

/// Exported from a UI library built with hidden visibility.
#define JOX_VIEW_EXPORT __attribute__((visibility("default")))

namespace JOX {

using StarterWindowFactory = std::shared_ptr<IJOXStarterWindow> (*)();
using ControllerWindowFactory = std::shared_ptr<IJOXControllerWindow> (*)();
using MidiMappingWindowFactory = std::shared_ptr<IJOXMidiMappingWindow> (*)();
using ManageWindowFactory = std::shared_ptr<IJOXManageWindow> (*)();
using StarterWindowPreparation = void (*)();

} // namespace JOX

JOX_VIEW_EXPORT std::shared_ptr<JOX::IJOXStarterWindow> createStarterWindow();
JOX_VIEW_EXPORT std::shared_ptr<JOX::IJOXControllerWindow> createControllerWindow();
JOX_VIEW_EXPORT std::shared_ptr<JOX::IJOXMidiMappingWindow> createMidiMappingWindow();
JOX_VIEW_EXPORT std::shared_ptr<JOX::IJOXManageWindow> createManageWindow();
/// Optional: lets the starter window's library begin the slow part of its
/// first window's start (a process start, compiling markup) while the
/// program goes on starting. Windows made afterwards take what it began;
/// nothing changes for a window when the step was skipped or failed.
JOX_VIEW_EXPORT void prepareStarterWindow();
