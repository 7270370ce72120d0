// Shared steps of the MIDI mapping window's markup tests: the window shown
// by the bridge at a known place, values written the way the view writes
// them (models of the window's structs, the theme's global), the callbacks
// it raised, and where its parts are found on screen.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { Bridge, heldClick, movePointer, shareFolder, until, windowPixels, windowsOf } from "../support/slint/harness.mjs";

export const markup = join(
  dirname(fileURLToPath(import.meta.url)),
  "..", "..", "src", "views", "vxm_view", "ui", "midi_mapping", "midi_mapping_app.slint",
);

// Colours of the light palette (dark-plugin false) and of fixed elements.
export const light = {
  background: 0x091421, surface: 0x16202e, field: 0x050f1c, bar: 0x1e293b, card: 0x0a1628,
  listBackground: 0x212b39, button: 0x334155,
};
export const dark = {
  background: 0x202024, surface: 0x2a2a2e, field: 0x1a1a1e, bar: 0x323238, card: 0x242428,
  listBackground: 0x343438, button: 0x3a3a40,
};

export const header = 48;
export const footer = 56;

export function row(channel, midiData, param = "", workspacePath = "", workspaceName = "") {
  return { channel, midi_data: midiData, param, workspace_path: workspacePath, workspace_name: workspaceName };
}

export function session(name, path, lastModified = "2026-12-01 10:00") {
  return { name, path, last_modified: lastModified };
}

export class MappingWindow {
  constructor(width = 600, height = 500) {
    this.width = width;
    this.height = height;
    this.bridge = new Bridge();
  }

  async open() {
    await this.bridge.load(markup, "MidiMappingApp", [shareFolder]);
    this.bridge.send({ op: "geometry", x: 40, y: 40, width: this.width, height: this.height });
    this.bridge.send({ op: "show" });
    [this.id] = await until(() => {
      const windows = windowsOf(this.bridge.pid);
      return windows.length === 1 ? windows : null;
    }, "window mapped");
    const place = await this.bridge.get("@window");
    this.x = place.x;
    this.y = place.y;
    // Input before the first frame is lost.
    await until(() => this.pixels()(this.width - 20, this.height - 5) === light.bar, "window drawn");
    return this;
  }

  close() {
    return this.bridge.close();
  }

  pixels() {
    return windowPixels(this.id);
  }

  // As the view writes them: a new model, then its count.
  async setRows(rows) {
    this.bridge.send({ op: "model", name: "mapping-rows", struct: "MidiMappingRow", rows });
    this.bridge.send({ op: "set", name: "mapping-count", value: rows.length });
    await this.bridge.sync();
  }

  async setSessions(sessions) {
    this.bridge.send({ op: "model", name: "recent-sessions", struct: "SessionEntry", rows: sessions });
    this.bridge.send({ op: "set", name: "recent-session-count", value: sessions.length });
    await this.bridge.sync();
  }

  async setList(name, options) {
    this.bridge.send({ op: "model", name, rows: options });
    await this.bridge.sync();
  }

  async set(name, value) {
    this.bridge.send({ op: "set", name, value });
    await this.bridge.sync();
  }

  async setDark(on) {
    this.bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: on });
    await this.bridge.sync();
  }

  /** A held click at (x, y) of the window. */
  async click(x, y) {
    await heldClick(this.x + Math.round(x), this.y + Math.round(y));
  }

  /** Moves the pointer off every element that reacts to hovering. */
  rest() {
    movePointer(this.x + this.width + 100, this.y + 5);
  }

  mark() {
    return this.bridge.events.length;
  }

  /** Callbacks raised since `from`, as [name, ...args]. */
  callbacks(from) {
    return this.bridge.events.slice(from).filter((e) => e.ev === "callback").map((e) => [e.name, ...e.args]);
  }

  async callback(name, from) {
    return (await this.bridge.next((e) => e.ev === "callback" && e.name === name, name, from)).event.args;
  }

  /** The content width and column width of the rows at this window size. */
  grid() {
    const content = Math.min(this.width - 32, 700);
    const left = (this.width - content) / 2;
    const column = (content - 72) / 3;
    return { content, left, column, columnX: (i) => left + 12 + i * (column + 8), deleteX: left + content - 36 };
  }

  /**
   * Boxes of the body's surface colour (rows 46 high, the empty notice 60)
   * as [top, height], scanned down a line inside the rows' left padding.
   */
  surfaces(palette = light) {
    const at = this.pixels();
    const x = Math.round(this.grid().left + 4);
    const found = [];
    let start = -1;
    for (let y = header; y < this.height - footer; ++y) {
      const inside = at(x, y) === palette.surface;
      if (inside && start < 0) start = y;
      if (!inside && start >= 0) {
        found.push([start, y - start]);
        start = -1;
      }
    }
    if (start >= 0) found.push([start, this.height - footer - start]);
    return found;
  }
}

/** Runs of `colour` down the column x from y0 to y1 (exclusive), as [top, height]. */
export function runs(at, x, y0, y1, matches) {
  const found = [];
  let start = -1;
  for (let y = y0; y < y1; ++y) {
    const inside = matches(at(x, y));
    if (inside && start < 0) start = y;
    if (!inside && start >= 0) {
      found.push([start, y - start]);
      start = -1;
    }
  }
  if (start >= 0) found.push([start, y1 - start]);
  return found;
}
