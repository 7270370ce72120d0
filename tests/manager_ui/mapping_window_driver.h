#pragma once
// The real MIDI mapping window of libvxm_view.so inside a MIDI mapping
// dialog, driven as its markup drives it: callbacks raised in the window,
// the window's own property values read back. Kept apart from the tests
// that use it: the window library's headers and the plug-in controller's
// declare classes of the same names.

#include <memory>
#include <string>

namespace JOX {
class SlintMidiDialog;
}

namespace vexo::test {

class MappingWindowDriver {
public:
    /// The window once the dialog's panel has attached it; nullptr when it
    /// does not within a generous deadline or is no window of that library.
    static std::unique_ptr<MappingWindowDriver> attach(JOX::SlintMidiDialog& dialog);
    virtual ~MappingWindowDriver() = default;

    /// True once the root property `name` reads as the JSON text `json`.
    virtual bool shows(const char* name, const std::string& json) = 0;
    /// The property's JSON text now.
    virtual std::string value(const char* name) = 0;
    virtual void raise(const char* callback) = 0;
    virtual void raiseRow(const char* callback, int row) = 0;
    virtual void raiseRowText(const char* callback, int row, const std::string& text) = 0;
    /// Raises `request` for row 0 as the drop-down's click does, waits until
    /// the list property `offers` holds `wanted`, then raises `changed` with
    /// it. False when it is never offered.
    virtual bool pickOffered(const char* request, const char* offers, const char* changed,
                             const std::string& wanted) = 0;
};

} // namespace vexo::test
