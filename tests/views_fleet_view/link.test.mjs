// The manage window's link-to-stereo popup in the interpreter under Xvfb:
// where its card goes for the LINK button's place and the window's size,
// what a row click and the backdrop raise, clicks on the card that do
// nothing, and the card in both looks.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, describe, test } from "node:test";

import { Bridge, heldClick, shareFolder, until, windowPixels, windowsOf } from "../support/slint/harness.mjs";

const roots = join(dirname(fileURLToPath(import.meta.url)), "roots");
const light = { surface: 0x16202e, header: 0x091421 };
const dark = { surface: 0x2a2a2e, header: 0x202024 };

describe("link popup placement", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(join(roots, "link_popup_root.slint"), "LinkPopupRoot", [shareFolder]);
  bridge.send({ op: "geometry", x: 0, y: 0, width: 1000, height: 700 });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  const rows = (n) => Array.from({ length: n }, (_, i) => ({ id: 2002 + i, name: "vtLoria" }));

  // Card: 320 wide, 105 + 40 per row high, 4 px below the anchor, kept 8 px
  // inside the right and bottom edges and 8 px from the left.
  const cases = [
    { name: "below the LINK button", size: [1000, 700], anchor: [400, 100], rows: 2, card: [400, 104, 185] },
    { name: "LINK near the right edge", size: [1000, 700], anchor: [900, 100], rows: 2, card: [672, 104, 185] },
    { name: "a window narrower than 336", size: [300, 700], anchor: [200, 100], rows: 1, card: [8, 104, 145] },
    { name: "LINK near the bottom", size: [1000, 700], anchor: [100, 650], rows: 2, card: [100, 507, 185] },
    { name: "no candidates", size: [1000, 700], anchor: [100, 100], rows: 0, card: [100, 104, 105] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const [w, h] = c.size;
      bridge.send({ op: "geometry", x: 0, y: 0, width: w, height: h });
      bridge.send({ op: "set", name: "candidates", value: rows(c.rows) });
      bridge.send({ op: "set", name: "anchor-x", value: c.anchor[0] });
      bridge.send({ op: "set", name: "anchor-y", value: c.anchor[1] });
      await bridge.sync();
      const [x, y, cardHeight] = c.card;
      await until(async () => (await bridge.get("card-x")) === x && (await bridge.get("card-y")) === y,
        `card at ${x},${y}`);
      assert.equal(await bridge.get("card-height"), cardHeight);
      // Drawn there: the header band inside, the backdrop beside; the card's
      // bottom space above the bottom edge and the backdrop under it.
      const right = Math.min(x + 300, w - 1);
      await until(() => {
        const pixel = windowPixels(window);
        return pixel(x + 10, y + 26) === light.header && pixel(right, y + 26) === light.header &&
          pixel(x - 4, y + 26) !== light.header && pixel(x + 10, y + cardHeight - 4) === light.surface &&
          (y + cardHeight + 4 >= h || pixel(x + 10, y + cardHeight + 4) !== light.surface);
      }, "the card drawn in its place");
    });
  }
});

describe("link popup in the manage window", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(join(shareFolder, "fleet_view", "manage_app.slint"), "ManageApp", [shareFolder]);
  bridge.send({ op: "geometry", x: 0, y: 0, width: 1000, height: 700 });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  const set = async (values) => {
    for (const [name, value] of Object.entries(values)) bridge.send({ op: "set", name, value });
    await bridge.sync();
  };
  const raisedSince = (from) => bridge.events.slice(from).filter((e) => e.ev === "callback");
  const candidates = [{ id: 2002, name: "vtLoria" }, { id: 2003, name: "vtLoria" }, { id: 2004, name: "vtLoria" }];
  // The LINK button never stored an anchor here: the card sits at (8, 4).
  const rowY = (i) => 4 + 52 + 1 + 40 + 40 * i + 20;
  const openWith = async (selected) => {
    await set({ "link-candidates": candidates, "selected-device-id": selected, "show-link-popup": true });
    await until(() => windowPixels(window)(20, 4 + 26) === light.header, "popup shown");
  };

  const picks = [
    { name: "the first row", selected: 2001, row: 0, args: [2001, 2002] },
    { name: "the last row", selected: 2001, row: 2, args: [2001, 2004] },
    { name: "a selection changed while open", selected: 2001, change: 2005, row: 1, args: [2005, 2003] },
  ];
  for (const c of picks) {
    test(`a click on ${c.name} gives (selected id, row id)`, async () => {
      await openWith(c.selected);
      if (c.change !== undefined) await set({ "selected-device-id": c.change });
      // Header, subtitle and bottom space of the card do nothing.
      for (const y of [4 + 26, 4 + 53 + 20, 4 + 105 + 120 - 6]) {
        const from = bridge.events.length;
        await heldClick(200, y);
        await bridge.sync();
        assert.deepEqual(raisedSince(from), [], `a click on the card at y ${y}`);
      }
      const from = bridge.events.length;
      await heldClick(100, rowY(c.row));
      await bridge.next((e) => e.ev === "callback", "link-target-selected", from);
      await bridge.sync();
      const events = bridge.events.slice(from).filter((e) => e.ev === "callback" || e.ev === "changed");
      assert.deepEqual(raisedSince(from).map((e) => [e.name, e.args]), [["link-target-selected", c.args]]);
      assert.ok(events[0].ev === "changed" && events[0].name === "show-link-popup", "the flag goes first");
      assert.equal(await bridge.get("show-link-popup"), false);
    });
  }

  test("the backdrop beside the card dismisses it once", async () => {
    await openWith(2001);
    const from = bridge.events.length;
    await heldClick(8 + 320 + 10, 60);
    await bridge.next((e) => e.ev === "callback", "link-popup-dismissed", from);
    await bridge.sync();
    assert.deepEqual(raisedSince(from).map((e) => e.name), ["link-popup-dismissed"]);
    assert.equal(await bridge.get("show-link-popup"), false);
  });

  test("the card and its header turn grey in the dark plug-in look", async () => {
    await openWith(2001);
    const pixel = () => windowPixels(window);
    await until(() => pixel()(300, rowY(0) - 30) === light.surface, "light card");
    bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: true });
    await until(() => pixel()(20, 30) === dark.header && pixel()(300, rowY(0) - 30) === dark.surface, "dark card");
    bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: false });
    await heldClick(900, 600);
    await until(async () => (await bridge.get("show-link-popup")) === false, "dismissed");
  });
});
