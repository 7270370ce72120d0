// The manage window's markup in the interpreter under Xvfb: the firmware
// tooltip's place, which of LINK and UNLINK the selected device's header
// offers, and the dark plug-in look of the column and the header.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";

import { Bridge, heldClick, pixelBecomes, shareFolder, until, windowPixels, windowsOf } from "../support/slint/harness.mjs";

const roots = join(dirname(fileURLToPath(import.meta.url)), "roots");

/** Loads a root, shows it at (x, y) and waits for its window. */
async function shown(file, root, x, y, width, height) {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(file, root, [shareFolder]);
  bridge.send({ op: "geometry", x, y, width, height });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  return { bridge, window };
}

describe("firmware tooltip", async () => {
  const { bridge } = await shown(join(roots, "tooltip_root.slint"), "TooltipRoot", 0, 0, 400, 300);
  const place = async (anchor, windowHeight) => {
    bridge.send({ op: "set", name: "anchor-y", value: anchor });
    bridge.send({ op: "set", name: "window-height", value: windowHeight });
    await bridge.sync();
    return { y: await bridge.get("tip-y"), h: await bridge.get("tip-height") };
  };

  test("it is at most 240 wide and centred over the 256 px column", async () => {
    const width = await bridge.get("tip-width");
    assert.ok(width > 16 && width <= 240, `width ${width}`);
    assert.equal(await bridge.get("tip-x"), (256 - width) / 2);
  });

  const cases = [
    { name: "below the icon where it fits", anchor: 100, window: 600, expect: (a, h) => a + 22 },
    { name: "flipped above near the bottom bar", anchor: 540, window: 600, expect: (a, h) => a - 4 - h },
    { name: "never above 8 px from the top", anchor: 20, window: 60, expect: () => 8 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { y, h } = await place(c.anchor, c.window);
      assert.ok(h > 16, `height ${h}`);
      assert.equal(y, c.expect(c.anchor, h));
    });
  }

  test("the place holds while nothing changes", async () => {
    const first = await place(540, 600);
    await bridge.sync();
    assert.deepEqual(await place(540, 600), first);
  });
});

describe("selected device's buttons", async () => {
  const { bridge } = await shown(join(roots, "header_root.slint"), "HeaderRoot", 0, 320, 600, 60);
  const widthWith = async ({ capable, linked, mode, detached = false }) => {
    bridge.send({ op: "set", name: "stereo-capable", value: capable });
    bridge.send({ op: "set", name: "stereo-linked", value: linked });
    bridge.send({ op: "set", name: "mode-text", value: mode });
    bridge.send({ op: "set", name: "device-detached", value: detached });
    await bridge.sync();
    return bridge.get("header-width");
  };
  // MIDI and detach alone: the width every other state is measured against.
  const base = await widthWith({ capable: false, linked: false, mode: "HOST" });

  const cases = [
    { name: "LINK in host mode", capable: true, linked: false, mode: "HOST", extra: "link" },
    { name: "UNLINK in host mode", capable: true, linked: true, mode: "HOST", extra: "unlink" },
    { name: "neither in mirror mode", capable: true, linked: false, mode: "MIRROR", extra: "none" },
    { name: "neither for a linked unit in mirror mode", capable: true, linked: true, mode: "MIRROR", extra: "none" },
    { name: "only MIRROR in capitals is mirror mode", capable: true, linked: false, mode: "mirror", extra: "link" },
    { name: "an empty mode is not mirror mode", capable: true, linked: true, mode: "", extra: "unlink" },
    { name: "neither for a unit that cannot pair", capable: false, linked: true, mode: "HOST", extra: "none" },
  ];
  const widths = {};
  for (const c of cases) {
    test(c.name, async () => {
      const width = await widthWith(c);
      if (c.extra === "none") assert.equal(width, base);
      else assert.ok(width > base + 8, `${width} against ${base}`);
      widths[c.extra] = width;
    });
  }

  test("UNLINK's label is wider than LINK's", () => {
    assert.ok(widths.unlink > widths.link, `${widths.unlink} against ${widths.link}`);
  });

  test("LINK hands over the window position of its bottom-left corner", async () => {
    // The row spans the 600 px window and centres its buttons.
    const start = (600 - (await widthWith({ capable: true, linked: false, mode: "HOST" }))) / 2;
    const from = bridge.events.length;
    await heldClick(Math.round(start) + 10, 320 + 16);
    const { event } = await bridge.next((e) => e.ev === "callback", "link-clicked", from);
    assert.equal(event.name, "link-clicked");
    assert.deepEqual(event.args, [start, 32]);
  });

  test("a detached plug-in drops the 32 px detach button and its gap", async () => {
    assert.equal(await widthWith({ capable: false, linked: false, mode: "HOST", detached: true }), base - 40);
  });
});

describe("dark plug-in look", async () => {
  const file = join(shareFolder, "fleet_view", "manage_app.slint");
  const { bridge, window } = await shown(file, "ManageApp", 0, 400, 900, 600);

  // What the plug-in area (x 256 to 900, y 48 to 552 of the window) holds:
  // amber pixels (BRING TO FRONT), other text, or its background alone,
  // through which the program's editor shows.
  const pluginArea = async () => {
    await bridge.sync();
    let amber = false;
    let text = false;
    await until(() => {
      const pixel = windowPixels(window);
      amber = false;
      text = false;
      for (let y = 48; y < 552; y += 1) {
        for (let x = 256; x < 900; x += 1) {
          const p = pixel(x, y);
          if (p === 0xffb95f) amber = true;
          else if (p !== 0x050f1c) text = true;
        }
      }
      return true;
    }, "plug-in area read");
    return amber ? "detached" : text ? "message" : "empty";
  };
  const placeholders = [
    { name: "nothing selected", values: { "selected-device-name": "", "device-detached": true }, shows: "message" },
    { name: "a detached plug-in", values: { "selected-device-name": "Crestor", "device-detached": true,
      "selected-flag-a": false }, shows: "detached" },
    { name: "a unit without a plug-in", values: { "selected-device-name": "Crestor", "device-detached": false,
      "selected-flag-a": false }, shows: "message" },
    { name: "a unit whose editor shows through", values: { "selected-device-name": "Crestor",
      "device-detached": false, "selected-flag-a": true }, shows: "empty" },
  ];
  for (const c of placeholders) {
    test(`plug-in area: ${c.name}`, async () => {
      for (const [name, value] of Object.entries(c.values)) bridge.send({ op: "set", name, value });
      await until(async () => (await pluginArea()) === c.shows, `${c.name} shows ${c.shows}`);
    });
  }

  test("the column and the centre header follow the theme", async () => {
    bridge.send({ op: "set", name: "selected-device-name", value: "" });
    // Column below the (empty) list; header left of any title.
    await pixelBecomes(window, 100, 300, 0x16202e);
    await pixelBecomes(window, 300, 4, 0x091421);
    bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: true });
    await pixelBecomes(window, 100, 300, 0x2a2a2e);
    await pixelBecomes(window, 300, 4, 0x202024);
  });
});

describe("detached header strip", async () => {
  const file = join(shareFolder, "fleet_view", "detached_plugin_app.slint");
  // As the view places it: shown first, then moved and sized over the
  // detached window. Shown unplaced it covers the screen's top-left corner,
  // so it is made only once the earlier suites' windows, which live there,
  // are done with their clicks (suite bodies start together; hooks do not).
  const bridge = new Bridge();
  after(() => bridge.close());
  let window;
  before(async () => {
    await bridge.load(file, "DetachedPluginApp", [shareFolder]);
    bridge.send({ op: "show" });
    [window] = await until(() => {
      const windows = windowsOf(bridge.pid);
      return windows.length === 1 ? windows : null;
    }, "window mapped");
    await until(() => windowPixels(window)(5, 5) === 0x091421, "first frame");
    bridge.send({ op: "geometry", x: 500, y: 0, width: 400, height: 100 });
    await until(() => {
      try {
        windowPixels(window)(399, 99);
        return true;
      } catch {
        return false;
      }
    }, "400 x 100");
  });

  test("the 48 px bar is centred in a taller window and follows the dark look", async () => {
    // Accent bar: x 24, 2 px wide, 24 high from y 12 of the bar, whose top
    // lies at (100 - 48) / 2.
    await pixelBecomes(window, 24, 26 + 12 + 12, 0x5de6ff);
    await pixelBecomes(window, 24, 26 + 12 - 4, 0x091421);
    await pixelBecomes(window, 300, 5, 0x091421);
    bridge.send({ op: "set", name: "dark-plugin", value: true });
    await pixelBecomes(window, 300, 5, 0x1a1a1e);
    await pixelBecomes(window, 24, 26 + 12 + 12, 0x5de6ff);
  });
});

describe("device row controls", async () => {
  const { bridge } = await shown(join(roots, "row_root.slint"), "RowRoot", 950, 0, 256, 40);
  const entry = (fields) => ({
    id: 7, channel: -1, name: "Crestor", "hw-type": 3, slot: 0, connected: true, bootloader: false,
    "firmware-mismatch": false, offline: false, chassis: false, module: false, "has-plugin": true,
    "name-underscored": false, paired: false, "stereo-capable": false, "stereo-linked": false, "partner-id": 0,
    ...fields,
  });
  /** The callback a held click at x of the row raises, with its arguments. */
  const clickAt = async (x) => {
    const from = bridge.events.length;
    await heldClick(950 + x, 20);
    const { event } = await bridge.next((e) => e.ev === "callback", "a callback", from);
    return `${event.name}(${event.args.join(",")})`;
  };
  // From the right: the switch's cell is 36 px before the 12 px padding
  // (x 208 to 244); the delete button's 20 px sit 8 px before it, or at
  // the switch's place when there is no switch.
  const cases = [
    { name: "both controls while units are added by hand", auto: [false, false], fields: {},
      at226: "toggle-connection(false)", at190: "delete-device()" },
    { name: "a disconnected unit's switch asks to connect", auto: [false, false], fields: { connected: false },
      at226: "toggle-connection(true)", at190: "delete-device()" },
    { name: "no delete while units are added automatically", auto: [true, false], fields: {},
      at226: "toggle-connection(false)", at190: "clicked(ID: 7 / CONNECTED)" },
    { name: "an offline unit can be deleted all the same", auto: [true, false], fields: { offline: true },
      at226: "toggle-connection(false)", at190: "delete-device()" },
    { name: "no switch while units are also connected automatically", auto: [true, true], fields: { offline: true },
      at226: "delete-device()", at190: "clicked(ID: 7 / CONNECTED)" },
    { name: "no switch without a plug-in", auto: [true, false], fields: { "has-plugin": false },
      at226: "clicked(ID: 7 / CONNECTED)", at190: "clicked(ID: 7 / CONNECTED)" },
    { name: "a unit in its bootloader reads so", auto: [true, true], fields: { bootloader: true },
      at226: "clicked(ID: 7 / BOOTLOADER)", at190: "clicked(ID: 7 / BOOTLOADER)" },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      bridge.send({ op: "set", name: "entry", value: entry(c.fields), struct: "DeviceEntry" });
      bridge.send({ op: "set", name: "auto-add-units", value: c.auto[0] });
      bridge.send({ op: "set", name: "auto-connect", value: c.auto[1] });
      await bridge.sync();
      assert.equal(await clickAt(226), c.at226);
      assert.equal(await clickAt(190), c.at190);
    });
  }
});

describe("device column", async () => {
  // Windows of every group are up at once: each has its own place.
  const left = 1000;
  const top = 100;
  const { bridge } = await shown(join(roots, "column_root.slint"), "ColumnRoot", left, top, 256, 400);
  const unit = (id) => ({
    id, channel: -1, name: "Crestor", "hw-type": 3, slot: 0, connected: true, bootloader: false,
    "firmware-mismatch": false, offline: false, chassis: false, module: false, "has-plugin": true,
    "name-underscored": false, paired: false, "stereo-capable": false, "stereo-linked": false, "partner-id": 0,
  });
  const clickAt = async (x, y) => {
    const from = bridge.events.length;
    await heldClick(left + x, top + y);
    const { event } = await bridge.next((e) => e.ev === "callback", "a callback", from);
    return `${event.name}(${event.args.join(",")})`;
  };
  const set = async (values) => {
    for (const [name, value] of Object.entries(values)) bridge.send({ op: "set", name, value });
    await bridge.sync();
  };

  // From the bottom of the 400 px column: PLUGIN AUTO-SHOW (4 + 18 + 12,
  // or 10 + 18 + 10 in mirror mode), AUTO ADD UNITS (4 + 18 + 4), then
  // ADD DEVICE (52) or AUTO CONNECT (8 + 18 + 4); switches 36 px wide,
  // 16 px from the right edge.
  const cases = [
    { name: "host mode, units added by hand", values: { "is-mirror": false, "auto-add-units": false },
      clicks: [[128, 316, "add-device-clicked()"], [222, 353, "auto-add-toggled(true)"],
        [222, 375, "auto-show-toggled(true)"]] },
    { name: "host mode, units added automatically", values: { "is-mirror": false, "auto-add-units": true },
      clicks: [[222, 327, "auto-connect-toggled(false)"], [222, 353, "auto-add-toggled(false)"]] },
    { name: "mirror mode: only PLUGIN AUTO-SHOW, padded alike", values: { "is-mirror": true },
      clicks: [[222, 381, "auto-show-toggled(true)"]] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      // The options the window set itself go back to the case's.
      await set({ "auto-connect": true, "plugin-auto-show": false, ...c.values });
      for (const [x, y, expected] of c.clicks) assert.equal(await clickAt(x, y), expected, `${x},${y}`);
    });
  }

  test("the wheel moves the rows in 50 px steps and stops at the top", async () => {
    bridge.send({ op: "model", name: "devices", rows: Array.from({ length: 30 }, (_, i) => unit(i + 1)),
      struct: "DeviceEntry" });
    await set({ "is-mirror": false, "auto-add-units": false });
    // The first row's middle, below the heading.
    assert.equal(await clickAt(120, 61), "row-clicked(1)");
    await heldClick(left + 120, top + 61, 5);
    await bridge.sync();
    // One gesture is one or two wheel events as the X server delivers the
    // button's press and release: 50 or 100 px, rows of 42 px.
    assert.ok(["row-clicked(2)", "row-clicked(3)"].includes(await clickAt(120, 61)), "moved by one or two steps");
    await heldClick(left + 120, top + 61, 4);
    await heldClick(left + 120, top + 61, 4);
    await bridge.sync();
    assert.equal(await clickAt(120, 61), "row-clicked(1)", "scrolled past the top");
  });
});
