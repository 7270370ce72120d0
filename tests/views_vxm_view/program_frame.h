#pragma once
// The frame of VexoManager or VexoHost as the programs build it, for the end
// to end tests: the data folder prepared as at a program's start, units
// simulated in this process from `scenario`, no update check over the
// network, placed at the screen's origin and shown.

#include <manager_ui/joxsa.h>

#include <string>

namespace vexo::test {

/// A plain unit and a vtCrestor unit in slot 254.
inline constexpr const char* programScenario = "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                               "unit id=2002 type=24 slot=254 firmware=19.0.5973 status=1\n";

/// The shown frame; nullptr (with a test failure) when the data folder or
/// the simulated units cannot be set up.
JOX::JOXSA* makeProgramFrame(JOX::Flavour flavour, const std::string& scenario = programScenario);

/// Stops the frame's timer and destroys it; nothing for nullptr.
void destroyProgramFrame(JOX::JOXSA* frame);

/// A click as a user makes it: press, hold 90 ms (the UI loop runs), release.
void heldClick(int x, int y);

} // namespace vexo::test
