#pragma once
// The model's own sources take the float-to-integer conversions from here.
#include <plugin_model/numeric.h>
