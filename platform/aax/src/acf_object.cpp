/*
 * Counts this module's live objects in one atomic counter: both constructors add one and the
 * destructor takes one away.
 */
#include <aax/acf_object.h>

#include <atomic>

namespace {
std::atomic<std::int32_t> live{0};
}

AAX_CACFObject::AAX_CACFObject()
{
    live.fetch_add(1);
}

AAX_CACFObject::AAX_CACFObject(const AAX_CACFObject&)
{
    live.fetch_add(1);
}

AAX_CACFObject::~AAX_CACFObject()
{
    live.fetch_sub(1);
}

std::int32_t AAX_CACFObject::LiveObjects()
{
    return live.load();
}
