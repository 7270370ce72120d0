#pragma once
// The display scale of a program that embeds a plug-in's editor view. A
// plug-in module keeps its symbols hidden, so the program cannot cast the
// view to the editor's class: it asks the view by this id instead.

namespace JOX {

/// Reached through the view's queryInterface with `editorScaleIid`; the
/// answer adds one reference to the view (released through the view).
/// The program's UI thread.
class IEditorScale {
public:
    /// The embedding program's scale for the view's next sizing (x > 0,
    /// else 1).
    virtual void setHostScale(float x) = 0;
    /// Sizes the view's window at that scale now.
    virtual void applyHostScale() = 0;

protected:
    ~IEditorScale() = default;
};

/// 16 bytes, compared as a plug-in interface id.
inline constexpr char editorScaleIid[16] = {'\x4a', '\x4f', '\x58', '\x45', '\x64', '\x69', '\x74', '\x53',
                                            '\x63', '\x61', '\x6c', '\x65', '\x2d', '\x76', '\x78', '\x6f'};

} // namespace JOX
