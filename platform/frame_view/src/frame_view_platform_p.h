#pragma once
// Between AppView's platform entries and the window adapters.

#include <memory>

namespace slint::platform {
class WindowAdapter;
}

/// Installs the toolkit platform of this library (adapters from
/// WindowAdapterFactory, descriptors on the UI loop).
void installFrameViewPlatform();
/// The adapter recorded last, for the next window that is created.
std::shared_ptr<slint::platform::WindowAdapter> frameViewAdapterForNextWindow();
/// Forgets the recorded adapter (the platform is torn down).
void frameViewDropAdapters();
