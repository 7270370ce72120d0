#pragma once
// vxm_view is a shared library built with hidden visibility; its views and
// the glue its tests reach are exported by name.
#define VXM_VIEW_EXPORT __attribute__((visibility("default")))
