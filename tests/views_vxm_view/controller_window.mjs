// The external-controller window shown by the interpreter, driven as its
// view drives it (properties and the rows model written over the bridge),
// and located on screen by its own pixels: the helpers the controller
// window's markup tests share.
import { dirname, join } from "node:path";
import { after } from "node:test";
import { fileURLToPath } from "node:url";

import { Bridge, heldClick, shareFolder, until, windowPixels, windowsOf } from "../support/slint/harness.mjs";

export const markup = join(
  dirname(fileURLToPath(import.meta.url)),
  "..",
  "..",
  "src",
  "views",
  "vxm_view",
  "ui",
  "controller",
  "controller.slint",
);

/** Colours the tests look for. */
export const colour = {
  page: 0x091421,
  surface: 0x16202e,
  raised: 0x212b39,
  hovered: 0x2b3544,
  field: 0x050f1c,
  amber: 0xffb95f,
  cyan: 0x5de6ff,
  greyDot: 0x44474c,
  footer: 0x1e293b,
};

/** Whether two 0xRRGGBB colours agree within `tolerance` per channel. */
export function near(a, b, tolerance = 6) {
  for (const shift of [16, 8, 0]) {
    if (Math.abs(((a >> shift) & 0xff) - ((b >> shift) & 0xff)) > tolerance) return false;
  }
  return true;
}

/** A mapping entry as the view writes it. */
export function entry(number, fields = {}) {
  return {
    unitName: `UNIT_${String(number).padStart(2, "0")}`,
    midiIn: "Set port",
    midiOut: "Set port",
    fromDaw: "Set port",
    toDaw: "Set port",
    protocol: "HUI",
    enabled: false,
    portSet: false,
    ...fields,
  };
}

/**
 * Shows the window at (0, 0) in the given size and waits for its first
 * frame. Returns the bridge, the X window and helpers bound to them. In a
 * test the bridge closes after the file's tests; elsewhere (`inTest`
 * false) the caller closes it.
 */
export async function shownWindow(width, height, { inTest = true } = {}) {
  const bridge = new Bridge();
  if (inTest) after(() => bridge.close());
  await bridge.load(markup, "ControllerWindow", [shareFolder]);
  bridge.send({ op: "geometry", x: 0, y: 0, width, height });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  await until(() => windowPixels(window)(width / 2, height - 4) === colour.footer, "the page drawn");
  return new ControllerScreen(bridge, window, width, height);
}

export class ControllerScreen {
  constructor(bridge, window, width, height) {
    Object.assign(this, { bridge, window, width, height });
  }

  pixels() {
    return windowPixels(this.window);
  }

  async set(name, value) {
    this.bridge.send({ op: "set", name, value });
    await this.bridge.sync();
  }

  async setEntries(entries) {
    this.bridge.send({ op: "model", name: "mapping-entries", rows: entries, struct: "MappingEntry" });
    await this.bridge.sync();
  }

  async setList(name, rows) {
    this.bridge.send({ op: "model", name, rows });
    await this.bridge.sync();
  }

  /** Index of the next event, to look for callbacks raised after it. */
  mark() {
    return this.bridge.events.length;
  }

  callbacksSince(mark) {
    return this.bridge.events.slice(mark).filter((e) => e.ev === "callback").map((e) => [e.name, ...e.args]);
  }

  /** Waits for the callback `name` raised after `mark`; its arguments. */
  async callback(name, mark) {
    const { event } = await this.bridge.next((e) => e.ev === "callback" && e.name === name, name, mark);
    return event.args;
  }

  /** A held click, then a sync so that the window has handled it. */
  async click(x, y) {
    await heldClick(x, y);
    await this.bridge.sync();
  }

  /** Moves the pointer onto the header's empty right end (no hover look). */
  async pointerAway() {
    await heldClick(this.width - 30, 10, 2);
    await this.bridge.sync();
  }

  /** The matrix's left edge (cards are min(850, width - 32) wide, centred). */
  matrixLeft() {
    return (this.width - Math.min(850, this.width - 32)) / 2;
  }

  /**
   * Tops of the card headers, found down a column just inside the matrix's
   * left edge: runs of header colour at least 36 px long.
   */
  cardTops(pixel = this.pixels()) {
    const x = this.matrixLeft() + 3;
    const tops = [];
    let runStart = -1;
    for (let y = 48; y < this.height - 56; ++y) {
      const value = pixel(x, y);
      const header = near(value, colour.raised, 3) || near(value, colour.hovered, 3);
      if (header && runStart < 0) runStart = y;
      if (!header && runStart >= 0) {
        if (y - runStart >= 36) tops.push(runStart);
        runStart = -1;
      }
    }
    return tops;
  }
}
