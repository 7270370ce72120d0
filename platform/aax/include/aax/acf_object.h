#pragma once
// Every object a plug-in module hands to the host counts itself while it
// lives; the module may be unloaded when none is left.

#include <cstdint>

class AAX_CACFObject {
public:
    AAX_CACFObject();
    AAX_CACFObject(const AAX_CACFObject&);
    virtual ~AAX_CACFObject();
    AAX_CACFObject& operator=(const AAX_CACFObject&) = default;

    /// Objects of this module alive now. Any thread.
    static std::int32_t LiveObjects();
};
