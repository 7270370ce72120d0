#pragma once
// fleet_view is a shared library built with hidden visibility; its view, the
// stand-in classes of its roots and the glue its tests reach are exported by
// name.
#define FLEET_VIEW_EXPORT __attribute__((visibility("default")))
