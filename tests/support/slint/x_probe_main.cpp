// vexo_test_x_probe <request fifo> <reply fifo>: one long-lived X client for
// the markup tests (tests/support/slint/harness.mjs). Starting xwd, xwininfo,
// xprop or xdotool for every poll of a window's pixels or every pointer move
// cost a process start each time (and a whole image through two pipes),
// while a poll mostly looks at a few pixels; this program keeps one display
// connection, takes a snapshot of a window and hands out only the rows
// asked for, and makes the pointer's input. Requests, one line each:
//   snapshot <window id>  ->  "ok <serial> <width> <height>\n"; the last
//                             8 distinct snapshots are kept, and a window
//                             unchanged since the last one gets its serial,
//   rows <serial> <y> <n> ->  "ok <count>\n" and that snapshot's rows y ..
//                             y + count - 1 (n cut at the image's bottom), each
//                             as <width> little-endian 32-bit values (low 24
//                             bits 0xRRGGBB),
//   windows <pid>         ->  "ok <id> ...\n": top-level windows whose
//                             _NET_WM_PID is <pid>, in stacking order,
//   move <x> <y>          ->  "ok\n" once the server moved the pointer there,
//   button <n> down|up    ->  "ok\n" once the server pressed or released
//                             button n (4 and 5 are the wheel),
// or "error <text>\n". Input is answered only after the server handled it,
// so its events are on their way to the window when the answer comes. It
// ends when the request side is closed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// X errors (a window not mapped yet, or gone) are answers, not the end.
int lastError = 0;
int recordError(Display*, XErrorEvent* event) {
  lastError = event->error_code;
  return 0;
}

void replyError(FILE* out, const std::string& text) {
  std::fprintf(out, "error %s\n", text.c_str());
  std::fflush(out);
}

bool parseNumber(const char* text, unsigned long& value) {
  char* end = nullptr;
  value = std::strtoul(text, &end, 0);
  return end != text && (*end == '\0' || *end == '\n');
}

// The last snapshots, as rows of 32-bit pixels: a test may compare a new
// snapshot with one taken a little earlier.
struct Snapshot {
  unsigned long serial = 0;
  size_t width = 0;
  size_t height = 0;
  std::vector<uint32_t> pixels;
};
constexpr size_t keptSnapshots = 8;
Snapshot snapshots[keptSnapshots];
unsigned long lastSerial = 0;

void keepImage(XImage* image, Snapshot& snapshot) {
  snapshot.width = static_cast<size_t>(image->width);
  snapshot.height = static_cast<size_t>(image->height);
  snapshot.pixels.resize(snapshot.width * snapshot.height);
  const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (size_t y = 0; y < snapshot.height; ++y) {
    uint32_t* row = &snapshot.pixels[y * snapshot.width];
    if (plain) {
      // The common case: rows already hold little-endian 32-bit pixels.
      std::memcpy(row, image->data + y * static_cast<size_t>(image->bytes_per_line), snapshot.width * 4);
      continue;
    }
    for (size_t x = 0; x < snapshot.width; ++x)
      row[x] = static_cast<uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)));
  }
}

// A shared-memory image of the window's size when the server offers it: the
// pixels then never travel through the socket.
struct SharedImage {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
};
SharedImage shared;

void dropSharedImage(Display* display) {
  if (shared.image == nullptr) return;
  XShmDetach(display, &shared.segment);
  XDestroyImage(shared.image);
  shmdt(shared.segment.shmaddr);
  shared = {};
}

XImage* sharedImage(Display* display, const XWindowAttributes& attributes) {
  if (shared.image != nullptr && shared.image->width == attributes.width && shared.image->height == attributes.height &&
      shared.image->depth == attributes.depth)
    return shared.image;
  dropSharedImage(display);
  XImage* image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                  &shared.segment, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height));
  if (image == nullptr) return nullptr;
  const int id = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height),
                        IPC_CREAT | 0600);
  if (id < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  shared.segment.shmid = id;
  shared.segment.shmaddr = image->data = static_cast<char*>(shmat(id, nullptr, 0));
  shared.segment.readOnly = False;
  // Marked for removal at once: it goes when both sides have let go.
  shmctl(id, IPC_RMID, nullptr);
  lastError = 0;
  XShmAttach(display, &shared.segment);
  XSync(display, False);
  shared.image = image;
  if (lastError != 0) dropSharedImage(display);
  return shared.image;
}

// The window's image, or null when it cannot be read (not viewable yet).
// The caller destroys an image unless it is the shared one.
XImage* windowImage(Display* display, Window id, const XWindowAttributes& attributes, bool useShared) {
  XImage* image = useShared ? sharedImage(display, attributes) : nullptr;
  lastError = 0;
  if (image != nullptr) {
    const bool read = XShmGetImage(display, id, image, 0, 0, AllPlanes);
    XSync(display, False);
    return read && lastError == 0 ? image : nullptr;
  }
  image = XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width),
                    static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (image != nullptr && lastError != 0) {
    XDestroyImage(image);
    image = nullptr;
  }
  return image;
}

bool useShared = false;

void answerSnapshot(Display* display, FILE* out, const char* argument) {
  unsigned long id = 0;
  if (!parseNumber(argument, id)) return replyError(out, "bad window id");
  lastError = 0;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, id, &attributes) || lastError != 0) return replyError(out, "no such window");
  XImage* image = windowImage(display, id, attributes, useShared);
  if (image == nullptr) return replyError(out, "window cannot be read (not viewable)");
  static Snapshot taken;
  keepImage(image, taken);
  if (image != shared.image) XDestroyImage(image);
  // A window polled while nothing changes yields one snapshot, not many.
  Snapshot& latest = snapshots[lastSerial % keptSnapshots];
  const bool same = lastSerial != 0 && latest.width == taken.width && latest.height == taken.height &&
                    latest.pixels == taken.pixels;
  if (!same) {
    Snapshot& slot = snapshots[++lastSerial % keptSnapshots];
    std::swap(slot, taken);
    slot.serial = lastSerial;
  }
  const Snapshot& snapshot = snapshots[lastSerial % keptSnapshots];
  std::fprintf(out, "ok %lu %zu %zu\n", snapshot.serial, snapshot.width, snapshot.height);
  std::fflush(out);
}

void answerRows(FILE* out, const char* argument) {
  char* end = nullptr;
  const unsigned long serial = std::strtoul(argument, &end, 10);
  char* countText = nullptr;
  const unsigned long y = end != argument ? std::strtoul(end, &countText, 10) : 0;
  unsigned long count = 0;
  if (end == argument || countText == end || !parseNumber(countText, count) || count == 0)
    return replyError(out, "bad rows request");
  const Snapshot& snapshot = snapshots[serial % keptSnapshots];
  if (serial == 0 || snapshot.serial != serial) return replyError(out, "snapshot no longer kept");
  if (y >= snapshot.height) return replyError(out, "no such row");
  count = std::min<unsigned long>(count, snapshot.height - y);
  std::fprintf(out, "ok %lu\n", count);
  std::fwrite(&snapshot.pixels[y * snapshot.width], 4, snapshot.width * count, out);
  std::fflush(out);
}

bool windowPid(Display* display, Window window, Atom pidAtom, unsigned long& pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  lastError = 0;
  const int status =
      XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data);
  const bool found = status == Success && lastError == 0 && data != nullptr && format == 32 && count == 1;
  if (found) pid = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return found;
}

void answerWindows(Display* display, FILE* out, const char* argument) {
  unsigned long wanted = 0;
  if (!parseNumber(argument, wanted)) return replyError(out, "bad pid");
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return replyError(out, "cannot list windows");
  std::string line = "ok";
  for (unsigned int i = 0; i < count; ++i) {
    unsigned long pid = 0;
    if (windowPid(display, children[i], pidAtom, pid) && pid == wanted) {
      char id[32];
      std::snprintf(id, sizeof id, " 0x%lx", children[i]);
      line += id;
    }
  }
  if (children != nullptr) XFree(children);
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

bool hasTest = false;

// `text` is `word` alone, up to the end of the request line.
bool isWord(const char* text, const char* word) {
  const size_t length = std::strlen(word);
  return std::strncmp(text, word, length) == 0 && (text[length] == '\0' || text[length] == '\n');
}

// Ends on the server's answer: by then it has handled the fake input and sent
// its events on to the window under the pointer.
void replyInput(Display* display, FILE* out) {
  XSync(display, False);
  std::fputs("ok\n", out);
  std::fflush(out);
}

void answerMove(Display* display, FILE* out, const char* argument) {
  char* end = nullptr;
  const long x = std::strtol(argument, &end, 10);
  char* yEnd = nullptr;
  const long y = end != argument ? std::strtol(end, &yEnd, 10) : 0;
  if (end == argument || yEnd == end || (*yEnd != '\0' && *yEnd != '\n')) return replyError(out, "bad move request");
  if (!hasTest) return replyError(out, "no XTEST extension");
  XTestFakeMotionEvent(display, DefaultScreen(display), static_cast<int>(x), static_cast<int>(y), CurrentTime);
  replyInput(display, out);
}

void answerButton(Display* display, FILE* out, const char* argument) {
  char* end = nullptr;
  const unsigned long button = std::strtoul(argument, &end, 10);
  while (end != argument && *end == ' ') ++end;
  const bool down = isWord(end, "down");
  const bool up = isWord(end, "up");
  if (end == argument || button < 1 || button > 9 || (!down && !up)) return replyError(out, "bad button request");
  if (!hasTest) return replyError(out, "no XTEST extension");
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  replyInput(display, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <request fifo> <reply fifo>\n", argv[0]);
    return 2;
  }
  // The same order as the test opens them: requests, then replies.
  FILE* in = std::fopen(argv[1], "r");
  FILE* out = in != nullptr ? std::fopen(argv[2], "w") : nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (in == nullptr || out == nullptr || display == nullptr) {
    std::fprintf(stderr, "x_probe: cannot open %s\n", display == nullptr ? "the display" : "the fifos");
    return 1;
  }
  XSetErrorHandler(recordError);
  useShared = XShmQueryExtension(display);
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  hasTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
  char request[256];
  while (std::fgets(request, sizeof request, in) != nullptr) {
    if (std::strncmp(request, "snapshot ", 9) == 0)
      answerSnapshot(display, out, request + 9);
    else if (std::strncmp(request, "rows ", 5) == 0)
      answerRows(out, request + 5);
    else if (std::strncmp(request, "windows ", 8) == 0)
      answerWindows(display, out, request + 8);
    else if (std::strncmp(request, "move ", 5) == 0)
      answerMove(display, out, request + 5);
    else if (std::strncmp(request, "button ", 7) == 0)
      answerButton(display, out, request + 7);
    else
      replyError(out, "unknown request");
  }
  dropSharedImage(display);
  XCloseDisplay(display);
  return 0;
}
