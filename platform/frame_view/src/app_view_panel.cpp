// The window's front panel: painting from the property store through the
// panel painter (whole on exposure, size or scale changes; otherwise only
// the items whose face changed), and the mouse on the panel's items.
#include "app_view_native.h"
#include "panel_layout.h"

#include <frame_view/ijox_gui_listeners.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cairo-xlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using frame_view::ItemFace;
using frame_view::ItemKind;
using frame_view::PanelItem;
using frame_view::adjusts;
using frame_view::Source;

namespace {

// A second press on the same item within this time is a double-click.
constexpr unsigned long DoubleClickMs = 400;
// Vertical drag distance (panel units) per step, and with Shift held.
constexpr double DragUnitsPerStep = 6;
constexpr double FineUnitsPerStep = 24;

// The kind's numeric value indexes the array, so the names must stand in the order of the ItemKind
// enumerators, and a new kind needs its name at the same position.
const char* kindName(ItemKind kind)
{
    static constexpr std::array<const char*, 5> names{"knob", "stepped", "switch", "selector", "meter"};
    return names[static_cast<std::size_t>(kind)];
}

// Reads the key itself for the value and the same key with ".text" and ".editing" for the rest. A
// key the store lacks gives a face that is not present, with value 0. Hover and focus are not in
// the store; the painting loops add them afterwards.
ItemFace faceOf(const slint::PropertyStore& store, const PanelItem& item)
{
    ItemFace face;
    const std::string k = item.key();
    face.present = store.has(k);
    face.value = store.value<float>(k, 0.0f);
    face.text = store.value<std::string>(k + ".text", std::string());
    face.editing = store.value<bool>(k + ".editing", false);
    return face;
}

// The product name comes from the layout, the rest from the keys setUnitStatus writes. Until those
// are set the header reads as not connected, with no name and id -1.
frame_view::HeaderFace headerOf(const slint::PropertyStore& store, const std::string& product)
{
    frame_view::HeaderFace header;
    header.product = product;
    header.connected = store.value<bool>("unit.connected", false);
    header.unitName = store.value<std::string>("unit.name", std::string());
    header.unitId = store.value<int>("unit.id", -1);
    return header;
}

} // namespace

// Brings layout, surfaces and placement up to date before each paint, and sets renderPending when
// what was drawn before no longer applies. Returns false when the back surface could not be made,
// and paint then draws nothing.
bool AppView::preparePanel()
{
    Native& n = *native_;
    Panel& p = *panel_;
    const std::vector<std::string> keys = store_.names();
    // A generic layout is rebuilt whenever the number of stored keys changes, for example from 12
    // to 13. A given layout is only taken up again after setPanelLayout.
    if (p.layoutPending || (!p.given && keys.size() != p.layoutKeys)) {
        if (!p.given)
            p.layout = frame_view::genericLayout(keys);
        p.layoutPending = false;
        p.layoutKeys = keys.size();
        p.faces.assign(p.layout.items.size(), ItemFace{});
        p.fits.assign(p.layout.items.size(), true);
        // Hover, focus and gesture are indices into the old item list and would point at other
        // items, or past the end, in the new one.
        p.hovered = -1;
        p.focus = -1;
        p.gesture = {};
        p.renderPending = true;
    }
    if (p.back == nullptr || cairo_image_surface_get_width(p.back) != n.width ||
        cairo_image_surface_get_height(p.back) != n.height) {
        // Both surfaces have the window's size, so they are dropped and made again together.
        p.dropSurfaces();
        // On failure cairo returns a surface in an error state rather than null, which is why the
        // status is tested at the end.
        p.back = cairo_image_surface_create(CAIRO_FORMAT_RGB24, n.width, n.height);
        p.window = cairo_xlib_surface_create(n.display, n.window,
                                             DefaultVisual(n.display, DefaultScreen(n.display)), n.width, n.height);
        p.renderPending = true;
    }
    // Depends on both the layout and the window size, either of which may just have changed.
    p.placement = frame_view::placementFor(p.layout, n.width, n.height);
    return cairo_surface_status(p.back) == CAIRO_STATUS_SUCCESS;
}

void AppView::paint()
{
    Native& n = *native_;
    if (n.window == 0 || !preparePanel())
        return;
    ++paintCount_;
    // Taken before the faces are read from the store, so the recorded revision never claims more
    // than the picture shows.
    paintedRevision_ = store_.revision();
    Panel& p = *panel_;
    p.facesPending = false;
    if (p.renderPending) {
        paintFull();
    } else {
        // The panel as drawn stays valid: draw what changed, and show it all
        // again when the window asks for everything.
        p.lastDamaged = paintDamaged();
        if (p.fullPending)
            uploadAll();
    }
    // Xlib buffers its requests; without the flush the new picture could wait there until later
    // traffic sends it.
    XFlush(n.display);
}

// Draws everything into the back surface and keeps each face as drawn. Those faces are what
// paintDamaged compares against, so they must match the pixels.
void AppView::paintFull()
{
    Panel& p = *panel_;
    cairo_t* cr = cairo_create(p.back);
    p.backgroundFits = frame_view::paintBackground(cr, p.layout, p.placement, native_->width, native_->height);
    p.header = headerOf(store_, p.layout.product);
    p.headerFits = frame_view::paintHeader(cr, p.layout, p.placement, p.header);
    for (std::size_t i = 0; i < p.layout.items.size(); ++i) {
        p.faces[i] = faceOf(store_, p.layout.items[i]);
        p.faces[i].hovered = static_cast<int>(i) == p.hovered;
        p.faces[i].focused = static_cast<int>(i) == p.focus;
        // A held item shows as being edited even if the store has not said so, and paintDamaged
        // applies the same rule; a difference between the two would repaint the item needlessly.
        p.faces[i].editing = p.faces[i].editing || static_cast<int>(i) == p.gesture.item;
        p.fits[i] = frame_view::paintItem(cr, p.layout.items[i], p.placement, p.faces[i]);
    }
    cairo_destroy(cr);
    p.renderPending = false;
    p.lastDamaged = static_cast<unsigned>(p.layout.items.size());
    uploadAll();
}

void AppView::uploadAll()
{
    Panel& p = *panel_;
    cairo_t* out = cairo_create(p.window);
    cairo_set_source_surface(out, p.back, 0, 0);
    cairo_paint(out);
    cairo_destroy(out);
    // Makes cairo hand over any drawing it still holds, so that the XFlush in paint can send it.
    cairo_surface_flush(p.window);
    p.fullPending = false;
}

// Redraws into the back surface only what differs from the last drawn faces, then copies just
// those rectangles to the window. The result counts items; a repainted header is uploaded but not
// counted.
unsigned AppView::paintDamaged()
{
    Panel& p = *panel_;
    std::vector<frame_view::Rect> damage;
    cairo_t* cr = cairo_create(p.back);
    const frame_view::HeaderFace header = headerOf(store_, p.layout.product);
    if (!(header == p.header)) {
        p.header = header;
        p.headerFits = frame_view::paintHeader(cr, p.layout, p.placement, header);
        damage.push_back(p.placement.toWindow(frame_view::headerRect(p.layout)));
    }
    unsigned items = 0;
    for (std::size_t i = 0; i < p.layout.items.size(); ++i) {
        ItemFace face = faceOf(store_, p.layout.items[i]);
        face.hovered = static_cast<int>(i) == p.hovered;
        face.focused = static_cast<int>(i) == p.focus;
        face.editing = face.editing || static_cast<int>(i) == p.gesture.item;
        if (face == p.faces[i])
            continue;
        const PanelItem& item = p.layout.items[i];
        // The old face with the new value put in: if it equals the new face, nothing but the value
        // changed. A meter going from 0.4 to 0.6 with the same text then needs only its bar
        // redrawn, while a changed text as well repaints the whole item.
        ItemFace levelOnly = p.faces[i];
        levelOnly.value = face.value;
        p.faces[i] = face;
        ++items;
        if (item.kind == ItemKind::Meter && levelOnly == face) {
            frame_view::paintMeterLevel(cr, item, p.placement, face);
            damage.push_back(p.placement.toWindow(frame_view::meterBar(item)));
            continue;
        }
        p.fits[i] = frame_view::paintItem(cr, item, p.placement, face);
        damage.push_back(p.placement.toWindow(item.rect));
    }
    cairo_destroy(cr);
    if (damage.empty())
        return 0;
    // One upload per damaged rectangle: a clip of several would send their
    // whole bounding box (a meter tick's bars span the panel's width).
    cairo_t* out = cairo_create(p.window);
    for (const frame_view::Rect& r : damage) {
        // Whole pixels around the scaled rectangle: no seams at odd scales.
        const double x = std::floor(r.x);
        // A rectangle from 10.4 with width 20.3 ends at 30.7, so it is copied from 10 to 31, a
        // width of 21.
        const double y = std::floor(r.y);
        // Clips in cairo intersect with the one already set. Without save and restore the second
        // rectangle would be cut down to its overlap with the first.
        cairo_save(out);
        cairo_rectangle(out, x, y, std::ceil(r.x + r.w) - x, std::ceil(r.y + r.h) - y);
        cairo_clip(out);
        cairo_set_source_surface(out, p.back, 0, 0);
        cairo_paint(out);
        cairo_restore(out);
    }
    cairo_destroy(out);
    cairo_surface_flush(p.window);
    return items;
}

namespace {

// Position and size are rounded separately, so the right edge can be a pixel off: x 10.4 and width
// 20.4 give 10 and 20, ending at 30 where the real edge is 30.8.
PanelBox boxOf(const frame_view::Rect& r)
{
    return {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)), static_cast<int>(std::lround(r.w)),
            static_cast<int>(std::lround(r.h))};
}

// Describes an item in window pixels. A compact selector is reported as "stepper" and has two
// option boxes, its halves, however many choices it lists; a full selector has one box per choice.
PanelItemInfo infoOf(const PanelItem& item, const frame_view::Placement& at, const ItemFace& face, bool fits)
{
    PanelItemInfo info;
    info.name = item.name;
    info.text = frame_view::shownText(item, face);
    info.kind = item.kind == ItemKind::Selector && item.compact ? "stepper" : kindName(item.kind);
    const PanelBox box = boxOf(at.toWindow(item.rect));
    info.x = box.x;
    info.y = box.y;
    info.width = box.width;
    info.height = box.height;
    info.present = face.present;
    info.fits = fits;
    info.key = item.key();
    info.choices = item.options;
    if (item.kind == ItemKind::Selector && item.compact) {
        const frame_view::Rect& r = item.rect;
        // The left half, then the right half: an item at 100 with width 40 gives boxes starting at
        // 100 and 120, each 20 wide, before scaling.
        for (const double left : {r.x, r.x + r.w / 2})
            info.options.push_back(boxOf(at.toWindow({left, r.y, r.w / 2, r.h})));
    } else if (item.kind == ItemKind::Selector) {
        for (std::size_t i = 0; i < item.options.size(); ++i)
            info.options.push_back(boxOf(at.toWindow(frame_view::optionRect(item, item.rect, static_cast<int>(i)))));
    }
    return info;
}

} // namespace

// Reports the panel as last painted, not the store's present state. The header comes first, so
// layout item i is entry i + 1.
std::vector<PanelItemInfo> AppView::drawnItems() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const Panel& p = *panel_;
    std::vector<PanelItemInfo> items;
    // Before the first paint, or after setPanelLayout brought a different number of items, faces
    // and layout do not match yet and indexing them together would run out of range.
    if (p.faces.size() != p.layout.items.size() || p.back == nullptr)
        return items;
    PanelItemInfo header;
    header.name = p.header.product;
    header.text = frame_view::unitLine(p.header) + (p.header.connected ? " | Connected" : " | Not connected");
    header.kind = "header";
    const PanelBox head = boxOf(p.placement.toWindow(frame_view::headerRect(p.layout)));
    header.x = head.x;
    header.y = head.y;
    header.width = head.width;
    header.height = head.height;
    header.present = true;
    header.fits = p.headerFits && p.backgroundFits;
    items.push_back(std::move(header));
    for (std::size_t i = 0; i < p.layout.items.size(); ++i)
        items.push_back(infoOf(p.layout.items[i], p.placement, p.faces[i], p.fits[i]));
    return items;
}

// After a full paint this is the number of items in the layout; after a partial one, the items
// whose face had changed, which may be 0.
unsigned AppView::lastPaintedItems() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return panel_->lastDamaged;
}

// Writes the back surface, so the picture does not depend on other windows covering this one.
// Returns false before the first paint and when the file cannot be written.
bool AppView::savePicture(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return panel_->back != nullptr && cairo_surface_write_to_png(panel_->back, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Only stores the layout. The next paint sizes the faces to it and resets hover, focus and gesture
// in preparePanel.
void AppView::setPanelLayout(const frame_view::PanelLayout& layout)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    panel_->layout = layout;
    panel_->given = true;
    panel_->layoutPending = true;
    panel_->fullPending = true;
}

// The header follows at the next paint, where headerOf reads these keys. Ids below -1 become -1,
// the value headerOf also uses for a missing id.
void AppView::setUnitStatus(bool connected, const std::string& unitName, int unitId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set("unit.connected", connected);
    store_.set("unit.name", unitName);
    store_.set("unit.id", std::max(-1, unitId));
}

void AppView::handleEvent(const XEvent& event)
{
    Native& n = *native_;
    switch (event.type) {
    case Expose:
        // The server sends exposures in runs and count says how many still follow, so only the
        // last one asks for the upload.
        if (event.xexpose.count == 0)
            panel_->fullPending = true;
        break;
    case ConfigureNotify:
        // Only the size is noted here; preparePanel finds that the back surface no longer fits and
        // has everything drawn again.
        if (event.xconfigure.window == n.window) {
            n.width = event.xconfigure.width;
            n.height = event.xconfigure.height;
            panel_->fullPending = true;
        }
        break;
    case ButtonPress:
        onPress(event.xbutton.x, event.xbutton.y, event.xbutton.button, event.xbutton.state, event.xbutton.time);
        break;
    case ButtonRelease: onRelease(event.xbutton.button); break;
    case MotionNotify: onMotion(event.xmotion.x, event.xmotion.y, event.xmotion.state); break;
    case LeaveNotify: setHovered(-1); break;
    case KeyPress:
    case KeyRelease: {
        // XLookupKeysym takes a pointer to a non-const event, hence the copy. Index 0 gives the
        // unshifted keysym, so Shift with an arrow is still found as that arrow, and Shift itself
        // is read from the state.
        XKeyEvent key = event.xkey;
        const unsigned long keysym = XLookupKeysym(&key, 0);
        const bool pressed = event.type == KeyPress;
        // Modifier keys are passed on for press and release alike; other keys act on the press
        // alone.
        if (!onModifierKey(keysym, pressed) && pressed)
            onKey(keysym, key.state);
        break;
    }
    default: break;
    }
}

// Takes window pixels and returns the first match in layout order, or -1. Meters and items without
// a stored value cannot be hit. The second bound covers a layout just replaced, whose faces are
// sized only at the next paint.
int AppView::itemAt(double x, double y) const
{
    const Panel& p = *panel_;
    for (std::size_t i = 0; i < p.layout.items.size() && i < p.faces.size(); ++i)
        if (p.faces[i].present && p.layout.items[i].kind != ItemKind::Meter &&
            p.placement.toWindow(p.layout.items[i].rect).contains(x, y))
            return static_cast<int>(i);
    return -1;
}

void AppView::setHovered(int item)
{
    // Moving within one item changes nothing, so the many motion events there ask for no repaint.
    if (panel_->hovered != item)
        panel_->facesPending = true;
    panel_->hovered = item;
}

void AppView::onPress(int x, int y, unsigned button, unsigned state, unsigned long time)
{
    const int item = itemAt(x, y);
    if (item < 0)
        return;
    Panel& p = *panel_;
    // Any button on an item moves the focus, the wheel's included, so the keys later act on the
    // item last turned as well as the one last pressed.
    if (p.focus != item)
        p.facesPending = true;
    p.focus = item;
    if (button == Button4 || button == Button5) {
        onWheel(item, button == Button4 ? 1 : -1, (state & ShiftMask) != 0 || p.shiftHeld);
        return;
    }
    if (button != Button1)
        return;
    // The times are the events' own, in milliseconds: presses at 1000 and 1350 on one item are 350
    // apart and count as a pair.
    const bool twice = item == p.lastClickItem && time - p.lastClickTime <= DoubleClickMs;
    // A completed pair is forgotten, so a third quick press starts a new pair instead of making a
    // second double-click.
    p.lastClickItem = twice ? -1 : item;
    p.lastClickTime = time;
    // On switches and selectors the second press counts as an ordinary one, so two quick clicks
    // toggle a switch twice.
    if (twice && adjusts(p.layout.items[static_cast<std::size_t>(item)]))
        resetItem(item);
    else
        pressItem(item, x, y);
}

/// Opens or closes the edit of an item: the plug-in's begin and end edit.
void AppView::editItem(int item, bool editing)
{
    // Band items are told apart by sub as well as channel and index, so they have their own
    // callback with one more argument. setItemValue and stepItem divide the same way.
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    const int channel = static_cast<int>(it.channel);
    const int index = static_cast<int>(it.index);
    if (it.source == Source::Band) {
        const std::array<slint::Value, 4> args{channel, index, static_cast<int>(it.sub), editing};
        (void)store_.invoke("band-edit", args);
    } else {
        const std::array<slint::Value, 3> args{channel, index, editing};
        (void)store_.invoke("control-edit", args);
    }
}

/// Starts a drag on a knob (its edit stays open until release); switches
/// toggle and selectors take the option under the pointer, each as one edit.
void AppView::pressItem(int item, double x, double y)
{
    Panel& p = *panel_;
    const PanelItem& it = p.layout.items[static_cast<std::size_t>(item)];
    if (adjusts(it)) {
        // The drag measures from the press position with no travel yet. A gesture item of 0 or
        // more is also what makes onMotion drag instead of hover.
        p.gesture = {item, y, 0};
        p.facesPending = true;
        editItem(item, true);
        return;
    }
    // Option rectangles are in panel units, so the pointer is taken back from window pixels: with
    // an offset of 10 and scale 2, x 50 becomes 20.
    const double ux = (x - p.placement.dx) / p.placement.scale;
    const double uy = (y - p.placement.dy) / p.placement.scale;
    if (it.kind == ItemKind::Selector && it.compact) {
        // moveOption stops at the first and last option and makes no edit when the option stays
        // the same.
        moveOption(item, frame_view::stepperDirection(it.rect, ux));
        return;
    }
    const int count = static_cast<int>(std::max<std::size_t>(1, it.options.size()));
    int option = 0;
    if (it.kind == ItemKind::Switch) {
        // Decided from the face as last drawn, so the switch turns away from the state the user
        // sees: a position above 0.5 goes to option 0, otherwise to option 1.
        option = frame_view::position(it, p.faces[static_cast<std::size_t>(item)].value) > 0.5 ? 0 : 1;
    } else {
        // The option under the pointer, else the nearest one by centre.
        double nearest = std::numeric_limits<double>::max();
        for (int i = 0; i < count; ++i) {
            const frame_view::Rect cell = frame_view::optionRect(it, it.rect, i);
            const double d = std::hypot(ux - (cell.x + cell.w / 2), uy - (cell.y + cell.h / 2));
            if (cell.contains(ux, uy) || d < nearest) {
                // A cell that contains the pointer gets -1, below any distance, so a later cell
                // cannot win by its centre being near.
                nearest = cell.contains(ux, uy) ? -1 : d;
                option = i;
            }
        }
    }
    // Option 2 of 5 is sent as 2 where the item holds an index, else as 2 / 4 = 0.5. The lower
    // bound of 1 avoids a division by zero with a single option.
    const float value = it.indexValue ? static_cast<float>(option)
                                      : static_cast<float>(option) / static_cast<float>(std::max(1, count - 1));
    editTo(item, value);
}

/// One complete edit that sets the item to `value`.
void AppView::editTo(int item, float value)
{
    // The change has to lie between begin and end, so that the plug-in receives it as one closed
    // edit.
    editItem(item, true);
    setItemValue(item, value);
    editItem(item, false);
}

/// Sends a value in the store's terms (plain where the item holds plain).
void AppView::setItemValue(int item, float value)
{
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    const int channel = static_cast<int>(it.channel);
    const int index = static_cast<int>(it.index);
    if (it.source == Source::Band) {
        const std::array<slint::Value, 4> args{channel, index, static_cast<int>(it.sub), value};
        (void)store_.invoke("band-changed", args);
    } else {
        const std::array<slint::Value, 3> args{channel, index, value};
        (void)store_.invoke("control-changed", args);
    }
}

/// Back to the item's default: the plain default, through the plug-in's
/// decorator where the item takes 0..1.
void AppView::resetItem(int item)
{
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    float value = it.defaultValue;
    // An item that holds an index takes its default as it stands. The others need a decorator to
    // convert it; with none set, or when it declines, no edit is opened and the value stays.
    bool known = it.indexValue;
    if (!known && it.source == Source::Band && eqDecorator_ != nullptr)
        known = eqDecorator_->getBandNormalized(it.channel, it.index, it.sub, it.defaultValue, value);
    else if (!known && it.source == Source::Control && displayDecorator_ != nullptr)
        known = displayDecorator_->getNormalized(it.channel, it.index, it.defaultValue, value);
    if (!known)
        return;
    editTo(item, value);
}

/// A step of the plug-in's own size (its editor accelerates fast wheel
/// turns); `withEdit` makes each one a complete edit.
void AppView::stepItem(int item, int direction, bool withEdit)
{
    // Sends a signed number of steps, not a value: 1 or -1 from the wheel and a drag, 10 or -10
    // from the page keys. A drag passes withEdit as false because pressItem has already opened the
    // edit.
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    const int channel = static_cast<int>(it.channel);
    const int index = static_cast<int>(it.index);
    const float delta = static_cast<float>(direction);
    if (it.source == Source::Band) {
        const std::array<slint::Value, 5> args{channel, index, static_cast<int>(it.sub), delta, withEdit};
        (void)store_.invoke("band-moved", args);
    } else {
        const std::array<slint::Value, 4> args{channel, index, delta, withEdit};
        (void)store_.invoke("control-moved", args);
    }
}

/// A wheel notch: a step of the plug-in's own (accelerating) size, or with
/// Shift held a fine one on a knob.
void AppView::onWheel(int item, int direction, bool fine)
{
    // Switches and selectors have no fine step, so for them the wheel with Shift does the same as
    // without.
    if (fine && adjusts(panel_->layout.items[static_cast<std::size_t>(item)]))
        fineStepItem(item, direction);
    else
        stepItem(item, direction, true);
}

void AppView::onMotion(int x, int y, unsigned state)
{
    Panel& p = *panel_;
    // While an item is held the hover stays as it was, and motion drives that item even when the
    // pointer has left it.
    if (p.gesture.item < 0) {
        setHovered(itemAt(x, y));
        return;
    }
    // Up is more; Shift asks for finer steps (more travel per step).
    const double perStep = ((state & ShiftMask) != 0 ? FineUnitsPerStep : DragUnitsPerStep) * p.placement.scale;
    p.gesture.travel += p.gesture.lastY - y;
    p.gesture.lastY = y;
    // One event can cover several steps: at scale 1 without Shift, 20 pixels upwards give three
    // steps of 6 and leave 2, which count towards the next event.
    while (std::fabs(p.gesture.travel) >= perStep) {
        const int direction = p.gesture.travel > 0 ? 1 : -1;
        p.gesture.travel -= direction * perStep;
        stepItem(p.gesture.item, direction, false);
    }
}

void AppView::onRelease(unsigned button)
{
    Panel& p = *panel_;
    // Other buttons let go during a drag do not end it, and a release with nothing held, as after
    // a click on a switch, has no edit to close.
    if (button != Button1 || p.gesture.item < 0)
        return;
    // Copied out first, since clearing the gesture sets its item to -1 and the edit opened by
    // pressItem must be closed for the same item.
    const int item = p.gesture.item;
    p.gesture = {};
    p.facesPending = true;
    editItem(item, false);
}
