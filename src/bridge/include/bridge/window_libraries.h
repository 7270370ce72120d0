#pragma once

#include <views_contract/window_factories.h>

#include <string>
#include <vector>

namespace JOX {

/// The four window factories as the programs hand them to their host
/// panels; a factory its library does not provide stays null (its host
/// then logs that it has none and never attaches).
struct WindowFactories {
    StarterWindowFactory starter = nullptr;
    ControllerWindowFactory controller = nullptr;
    MidiMappingWindowFactory midiMapping = nullptr;
    ManageWindowFactory manage = nullptr;
    /// The starter library's optional early step (see
    /// `startStarterWindowEarly`); null when it offers none.
    StarterWindowPreparation starterPreparation = nullptr;
    /// What could not be loaded or found, one text per problem.
    std::vector<std::string> problems;
};

/// The UI libraries the programs load: vxm_view (starter, controller, MIDI
/// mapping) and fleet_view (manage window), by file name; the environment
/// variable VEXO_WINDOW_LIBRARIES, when set, names others (paths or names
/// separated by ':').
std::vector<std::string> defaultWindowLibraries();

/// Loads each library (a name without '/' is looked for in the program's
/// "../lib" folder first, then the loader's way) and takes every factory it
/// exports; the first library that exports a factory provides it. Loaded
/// libraries stay loaded for the rest of the process: the windows they make
/// are freed by their own code. UI thread, at start-up.
WindowFactories loadWindowFactories(const std::vector<std::string>& libraries);

/// The factories of `defaultWindowLibraries()`, loaded by the first call and
/// kept for the process. UI thread.
const WindowFactories& processWindowFactories();

/// Called by a program's main before its toolkit starts: loads the window
/// libraries and lets the starter's library start its window's interpreter
/// process, which then starts while the program does (the start page is
/// the first thing shown). Nothing when the library has no such step. UI
/// thread.
void startStarterWindowEarly();

} // namespace JOX
