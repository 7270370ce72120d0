#pragma once
// The calibration session files live in the core library, so that the
// plug-ins read the session mark without linking the firmware library.
#include <core/file/calibration_state_files.h>
