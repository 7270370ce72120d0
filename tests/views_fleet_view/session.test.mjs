// The manage window's bottom bar in the interpreter under Xvfb: what the
// name chip and SAVE show for each session state, which mode texts remove
// the chip and the actions, and which callback each button raises.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import {
  Bridge, heldClick, settledReading, shareFolder, until, windowPixels, windowsOf,
} from "../support/slint/harness.mjs";

const left = 0;
const top = 0;
const width = 1100;
const height = 300;
// Bar-relative rows: 11 crosses every button and the chip above their
// labels; the chip's text lies between 14 and 34.
const barTop = height - 48;
const spanRow = barTop + 11;

const red = (p) => p >> 16;
const blue = (p) => p & 0xff;
const brightness = (p) => (p >> 16) + ((p >> 8) & 0xff) + (p & 0xff);

/** Runs of pixels that differ from the bar's own background along a row. */
function spansOf(pixel) {
  const ground = pixel(5, spanRow);
  const spans = [];
  let start = -1;
  for (let x = 0; x <= width; x += 1) {
    const inside = x < width && pixel(x, spanRow) !== ground;
    if (inside && start < 0) start = x;
    if (!inside && start >= 0) {
      spans.push({ from: start, to: x - 1, centre: Math.round((start + x - 1) / 2) });
      start = -1;
    }
  }
  return spans;
}

/** The colour of the chip's text as drawn, by hue against the dark ground. */
function chipTextColour(pixel, chip) {
  const ground = pixel(chip.centre, barTop + 12);
  let amber = 0;
  let grey = 0;
  for (let y = barTop + 14; y < barTop + 34; y += 1) {
    for (let x = chip.from + 2; x < chip.to - 1; x += 1) {
      const p = pixel(x, y);
      if (brightness(p) < brightness(ground) + 30) continue;
      if (red(p) > blue(p) + 40) amber += 1;
      else if (red(p) <= blue(p)) grey += 1;
    }
  }
  return amber > grey ? "amber" : grey > 0 ? "grey" : "none";
}

/**
 * How far the chip's text leans right: the ink's mean x in the upper half
 * of the text less its mean x in the lower half, weighted by brightness.
 * Upright and italic renderings of one text differ by about 1 px at 12 px.
 */
function chipLean(pixel, chip) {
  const ground = brightness(pixel(chip.centre, barTop + 12));
  const ink = [];
  for (let y = barTop + 14; y < barTop + 31; y += 1) {
    for (let x = chip.from + 4; x < chip.to - 3; x += 1) {
      const weight = brightness(pixel(x, y)) - ground;
      if (weight > 15) ink.push({ x, y, weight });
    }
  }
  const ys = ink.map((i) => i.y);
  const middle = (Math.min(...ys) + Math.max(...ys)) / 2;
  const meanX = (list) => list.reduce((sum, i) => sum + i.x * i.weight, 0) / list.reduce((sum, i) => sum + i.weight, 0);
  return meanX(ink.filter((i) => i.y < middle)) - meanX(ink.filter((i) => i.y > middle));
}

describe("session bar", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(join(shareFolder, "fleet_view", "manage_app.slint"), "ManageApp", [shareFolder]);
  bridge.send({ op: "geometry", x: left, y: top, width, height });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");

  const set = async (values) => {
    for (const [name, value] of Object.entries(values)) bridge.send({ op: "set", name, value });
    await bridge.sync();
  };
  /** The bar's items once `count` of them are drawn and the fades are over. */
  const itemsWhen = async (count) => {
    let last = null;
    return until(() => {
      const spans = spansOf(windowPixels(window));
      const same = last !== null && JSON.stringify(spans) === JSON.stringify(last);
      last = spans;
      return spans.length === count && same ? spans : null;
    }, `${count} items in the bar`);
  };
  /** The callbacks raised from event `from` on, by name. */
  const raisedSince = (from) => bridge.events.slice(from).filter((e) => e.ev === "callback").map((e) => e.name);
  const click = async (span) => heldClick(left + span.centre, top + barTop + 24);

  const states = [
    { name: "no session, unchanged", session: "", modified: false, colour: "grey", save: false },
    { name: "no session, changed", session: "", modified: true, colour: "grey", save: false },
    { name: "a session, unchanged", session: "Crestor Mix", modified: false, colour: "amber", save: false },
    { name: "a session, changed", session: "Crestor Mix", modified: true, colour: "amber", save: true },
  ];
  for (const c of states) {
    test(`chip and SAVE: ${c.name}`, async () => {
      await set({ "session-mode-text": "HOST", "session-name": c.session, "session-modified": c.modified });
      const spans = await itemsWhen(7);
      await until(() => chipTextColour(windowPixels(window), spans[1]) === c.colour, `${c.colour} chip text`);

      // A disabled SAVE swallows the click: the next callback is SAVE AS's.
      const from = bridge.events.length;
      await click(spans[2]);
      await click(spans[3]);
      await bridge.next((e) => e.ev === "callback" && e.name === "save-as-clicked", "SAVE AS", from);
      await bridge.sync();
      assert.deepEqual(raisedSince(from), c.save ? ["save-clicked", "save-as-clicked"] : ["save-as-clicked"]);
    });
  }

  // Italic while the session has unsaved changes, whether it has a name or not.
  for (const name of ["", "Crestor Mix"]) {
    test(`chip text of ${JSON.stringify(name)} leans only while modified`, async () => {
      // The lean once the text is drawn. A frame still showing the chip as
      // it was reads steady too, so the chip is first taken away (MIRROR
      // leaves CLOSE alone) and the reading must differ from the lean before.
      const leanWhen = async (modified, before = undefined) => {
        await set({ "session-mode-text": "MIRROR" });
        await itemsWhen(1);
        await set({ "session-mode-text": "HOST", "session-name": name, "session-modified": modified });
        const [, chip] = await itemsWhen(7);
        return settledReading(bridge, () => chipLean(windowPixels(window), chip), {
          accept: (lean) => Number.isFinite(lean) && lean !== before,
          what: `chip text drawn, modified ${modified}`,
        });
      };
      const upright = await leanWhen(false);
      const italic = await leanWhen(true, upright);
      assert.ok(italic - upright > 0.5, `lean ${italic} modified against ${upright}`);
      assert.equal(await leanWhen(false, italic), upright, "upright again once saved");
    });
  }

  test("a disabled SAVE looks muted beside SAVE AS", async () => {
    await set({ "session-mode-text": "HOST", "session-name": "Crestor Mix", "session-modified": false });
    const [, , save, saveAs] = await itemsWhen(7);
    await until(() => {
      const pixel = windowPixels(window);
      return pixel(save.centre, spanRow) !== pixel(saveAs.centre + 20, spanRow);
    }, "SAVE muted");
    const pixel = windowPixels(window);
    assert.ok(brightness(pixel(save.centre, spanRow)) < brightness(pixel(saveAs.from + 4, spanRow)));
  });

  const modes = [
    { mode: "MIRROR", items: 1 },
    { mode: "mirror", items: 7 },
    { mode: "MIRROR ", items: 7 },
    { mode: "HOST", items: 7 },
    { mode: "", items: 7 },
  ];
  for (const c of modes) {
    test(`mode text ${JSON.stringify(c.mode)} leaves ${c.items} items`, async () => {
      await set({ "session-mode-text": c.mode, "session-name": "Crestor Mix" });
      const spans = await itemsWhen(c.items);
      // CLOSE stays at the 24 px margin whatever the mode.
      assert.equal(spans[0].from, 24);
      if (c.items > 1) assert.equal(spans.at(-1).to, width - 25);
    });
  }

  test("each enabled button raises its callback once per click", async () => {
    await set({ "session-mode-text": "HOST", "session-name": "Crestor Mix", "session-modified": true });
    const spans = await itemsWhen(7);
    const buttons = [
      [0, "close-clicked"], [2, "save-clicked"], [3, "save-as-clicked"], [4, "load-clicked"], [5, "new-clicked"],
      [6, "midi-global-config-clicked"],
    ];
    for (const [index, name] of buttons) {
      const from = bridge.events.length;
      await click(spans[index]);
      await bridge.next((e) => e.ev === "callback", name, from);
      await bridge.sync();
      assert.deepEqual(raisedSince(from), [name]);
    }
  });

  test("the chip never narrows below 230 px nor widens past 280 px", async () => {
    await set({ "session-mode-text": "HOST", "session-modified": false, "session-name": "A" });
    const narrow = (await itemsWhen(7))[1];
    assert.equal(narrow.to - narrow.from + 1, 230);
    await set({ "session-name": "A session name far too long for the chip in the bottom bar" });
    const chip = await until(async () => {
      const spans = await itemsWhen(7);
      return spans[1].to - spans[1].from + 1 !== 230 ? spans[1] : null;
    }, "wide chip");
    assert.equal(chip.to - chip.from + 1, 280);
  });
});
