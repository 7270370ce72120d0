// The manage window's available-devices panel and connect dialog in the
// interpreter under Xvfb: what a pick stores and opens, every way out of
// both overlays with the callbacks it raises in order, and the connect
// switch's hold on the mode choice.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { Bridge, heldClick, shareFolder, until, wheel, windowPixels, windowsOf } from "../support/slint/harness.mjs";

// A 1000 x 700 window: the panel's card is 900 x 500 at (50, 100), its rows
// start 72 px below the card's top and are 72 px apart; the dialog's card is
// 520 x 330 at (240, 185).
const width = 1000;
const height = 700;
const rowY = (index) => 100 + 56 + 16 + 32 + 72 * index;
const at = {
  rowName: (index) => [200, rowY(index)],
  rowButton: (index) => [868, rowY(index)],
  panelClose: [918, 128],
  panelHeader: [300, 128],
  backdrop: [20, 20],
  add: [672, 467],
  cancel: [550, 467],
  // Inside the dialog's card, over the panel's third row.
  dialogCard: [300, rowY(2)],
  download: [600, 276],
  defaultMode: [690, 276],
  connectSwitch: [714, 324],
};

const unit = (id, fields = {}) => ({
  id, name: `Crestor ${id}`, "id-text": `ID: ${id}`, "is-chassis": false, "is-module": false, slot: 0, ...fields,
});

describe("adding a unit", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(join(shareFolder, "fleet_view", "manage_app.slint"), "ManageApp", [shareFolder]);
  bridge.send({ op: "geometry", x: 0, y: 0, width, height });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");

  const open = async (rows) => {
    bridge.send({ op: "model", name: "available-devices", rows, struct: "AvailableDevice" });
    bridge.send({ op: "set", name: "show-available-devices", value: true });
    await bridge.sync();
  };
  const click = async ([x, y]) => heldClick(x, y);
  const callbacksSince = (from) =>
    bridge.events.slice(from).filter((e) => e.ev === "callback").map((e) => `${e.name}(${e.args.join(",")})`);
  /** Clicks and returns the callbacks raised until `last` is among them. */
  const clickUntil = async (point, last) => {
    const from = bridge.events.length;
    await click(point);
    await bridge.next((e) => e.ev === "callback" && e.name === last, last, from);
    await bridge.sync();
    return callbacksSince(from);
  };
  /** Clicks where nothing should answer; a later sure click bounds the wait. */
  const clickIgnored = async (point) => {
    const from = bridge.events.length;
    await click(point);
    await bridge.sync();
    return callbacksSince(from);
  };

  const picks = [
    { name: "a click on the row's name", point: at.rowName(1) },
    { name: "a click on the row's ADD UNIT", point: at.rowButton(1) },
  ];
  for (const c of picks) {
    test(`pick by ${c.name}: stores the unit, opens the dialog, ADD sends the defaults`, async () => {
      await open([unit(4), unit(9), unit(12)]);
      assert.deepEqual(await clickUntil(c.point, "add-unit-selected"), ["add-unit-selected(9)"]);
      // The dialog's card covers the panel's rows.
      assert.deepEqual(await clickIgnored(at.dialogCard), []);
      assert.deepEqual(await clickUntil(at.add, "available-panel-dismissed"),
        ["confirm-add-device(9,false,true)", "available-panel-dismissed()"]);
      assert.equal(await bridge.get("show-available-devices"), false);
    });
  }

  test("a held click picks while the rows are rewritten every 10 ms", async () => {
    await open([unit(4), unit(9), unit(12)]);
    // As the view refreshes: the rows are written in place in the kept model.
    let tick = 0;
    const refresh = setInterval(() => {
      tick += 1;
      [4, 9, 12].forEach((id, index) =>
        bridge.send({ op: "row-set", name: "available-devices", index, value: unit(id, { "id-text": `ID: ${id} ${tick}` }),
          struct: "AvailableDevice" }));
    }, 10);
    try {
      for (const point of [at.rowButton(1), at.rowName(1)]) {
        assert.deepEqual(await clickUntil(point, "add-unit-selected"), ["add-unit-selected(9)"]);
        await clickUntil(at.cancel, "available-panel-dismissed");
        // The panel is open again before the next press reaches the window.
        bridge.send({ op: "set", name: "show-available-devices", value: true });
        await bridge.sync();
      }
    } finally {
      clearInterval(refresh);
    }
    assert.ok(tick > 5, `${tick} refreshes during the picks`);
    await clickUntil(at.backdrop, "available-panel-dismissed");
  });

  const exits = [
    { name: "ADD", point: at.add, raised: ["confirm-add-device(4,false,true)", "available-panel-dismissed()"] },
    { name: "CANCEL", point: at.cancel, raised: ["cancel-add-device()", "available-panel-dismissed()"] },
    { name: "the backdrop", point: at.backdrop, raised: ["available-panel-dismissed()"] },
  ];
  for (const c of exits) {
    test(`dialog closed by ${c.name} closes the panel too`, async () => {
      await open([unit(4)]);
      await clickUntil(at.rowName(0), "add-unit-selected");
      assert.deepEqual(await clickIgnored(at.dialogCard), [], "a click on the card");
      assert.deepEqual(await clickUntil(c.point, "available-panel-dismissed"), c.raised);
      assert.equal(await bridge.get("show-available-devices"), false);
      // Nothing is left over the window to take a click.
      assert.deepEqual(await clickIgnored(c.point), []);
    });
  }

  const dismissals = [
    { name: "the backdrop", point: at.backdrop },
    { name: "the close button", point: at.panelClose },
  ];
  for (const c of dismissals) {
    test(`panel dismissed by ${c.name}`, async () => {
      await open([unit(4)]);
      assert.deepEqual(await clickIgnored(at.panelHeader), [], "a click on the header");
      assert.deepEqual(await clickUntil(c.point, "available-panel-dismissed"), ["available-panel-dismissed()"]);
      assert.equal(await bridge.get("show-available-devices"), false);
    });
  }

  test("switched off, the mode is locked and ADD sends connect false with the dimmed choice", async () => {
    await open([unit(4)]);
    await clickUntil(at.rowName(0), "add-unit-selected");
    await click(at.defaultMode);
    await click(at.connectSwitch);
    await click(at.download);
    assert.deepEqual(await clickUntil(at.add, "available-panel-dismissed"),
      ["confirm-add-device(4,true,false)", "available-panel-dismissed()"]);
  });

  test("the mode hint shows left of the card while the pointer rests on the help icon", async () => {
    await open([unit(4)]);
    await clickUntil(at.rowName(0), "add-unit-selected");
    // The help circle is the first amber ink in the mode row, after the grey label.
    const [x, y] = await until(() => {
      const pixel = windowPixels(window);
      for (let px = 268; px < 552; px += 1) {
        const p = pixel(px, at.download[1]);
        if ((p >> 16) > (p & 0xff) + 40) return [px + 4, at.download[1]];
      }
      return null;
    }, "help icon");
    // The hint's left part lies over the backdrop, left of the card.
    const probe = [x - 250, y + 10];
    const before = windowPixels(window)(...probe);
    await heldClick(x, y);
    await until(() => windowPixels(window)(...probe) !== before, "hint shown");
    await heldClick(...at.dialogCard);
    await until(() => windowPixels(window)(...probe) === before, "hint gone");
    await clickUntil(at.cancel, "available-panel-dismissed");
  });

  test("reopening resets both choices", async () => {
    await open([unit(5)]);
    await clickUntil(at.rowName(0), "add-unit-selected");
    await click(at.defaultMode);
    await click(at.connectSwitch);
    await clickUntil(at.cancel, "available-panel-dismissed");
    await open([unit(5)]);
    await clickUntil(at.rowButton(0), "add-unit-selected");
    assert.deepEqual(await clickUntil(at.add, "available-panel-dismissed"),
      ["confirm-add-device(5,false,true)", "available-panel-dismissed()"]);
  });

  test("chassis and module rows pick like any other", async () => {
    await open([unit(2, { "is-chassis": true }), unit(3, { "is-module": true, slot: 1 })]);
    assert.deepEqual(await clickUntil(at.rowButton(0), "add-unit-selected"), ["add-unit-selected(2)"]);
    await clickUntil(at.backdrop, "available-panel-dismissed");
    await open([unit(2, { "is-chassis": true }), unit(3, { "is-module": true, slot: 1 })]);
    assert.deepEqual(await clickUntil(at.rowButton(1), "add-unit-selected"), ["add-unit-selected(3)"]);
    await clickUntil(at.backdrop, "available-panel-dismissed");
  });

  test("an empty list has no rows to pick", async () => {
    await open([]);
    assert.deepEqual(await clickIgnored(at.rowName(0)), []);
    assert.deepEqual(await clickUntil(at.backdrop, "available-panel-dismissed"), ["available-panel-dismissed()"]);
  });

  test("a long list scrolls under the header", async () => {
    await open(Array.from({ length: 30 }, (_, i) => unit(i + 1)));
    for (let step = 0; step < 3; step += 1) await wheel(...at.rowName(2), false);
    await bridge.sync();
    const from = bridge.events.length;
    await click(at.rowName(0));
    const { event } = await bridge.next((e) => e.ev === "callback", "a pick", from);
    const picked = event.args[0];
    assert.ok(picked > 1, `picked ${picked}`);
    await clickUntil(at.cancel, "available-panel-dismissed");
  });
});
