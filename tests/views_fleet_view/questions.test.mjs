// The manage window's questions before a workspace is closed, in the
// interpreter under Xvfb: each answer with its callback, the backdrop as
// CANCEL, which question takes the clicks when both are up, and the card's
// colours in both looks.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";

import {
  Bridge, heldClick, pixelBecomes, settledReading, shareFolder, until, windowPixels, windowsOf,
} from "../support/slint/harness.mjs";

// A 1000 x 700 window: both cards are 420 x 210 at (290, 245); their
// buttons are 36 px high, 14 px into the 64 px band at the card's bottom.
const buttonY = 245 + 210 - 64 + 14 + 18;
const save = { cancel: [422, buttonY], no: [530, buttonY], save: [638, buttonY] };
const close = { cancel: [466, buttonY], confirm: [606, buttonY] };
const backdrop = [20, 20];
const card = [300, 350];

describe("close questions", async () => {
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
  const callbacksSince = (from) => bridge.events.slice(from).filter((e) => e.ev === "callback").map((e) => e.name);
  const answer = async ([x, y]) => {
    const from = bridge.events.length;
    await heldClick(x, y);
    await bridge.next((e) => e.ev === "callback", "an answer", from);
    await bridge.sync();
    return callbacksSince(from);
  };
  const ignored = async ([x, y]) => {
    const from = bridge.events.length;
    await heldClick(x, y);
    await bridge.sync();
    return callbacksSince(from);
  };

  const cases = [
    { name: "save question: SAVE", flag: "show-save-confirm", point: save.save, raised: "save-and-close" },
    { name: "save question: NO", flag: "show-save-confirm", point: save.no, raised: "close-without-saving" },
    { name: "save question: CANCEL", flag: "show-save-confirm", point: save.cancel, raised: "cancel-close" },
    { name: "save question: the backdrop", flag: "show-save-confirm", point: backdrop, raised: "cancel-close" },
    { name: "close confirmation: CLOSE WORKSPACE", flag: "show-close-confirm", point: close.confirm,
      raised: "close-workspace-confirmed" },
    { name: "close confirmation: CANCEL", flag: "show-close-confirm", point: close.cancel, raised: "cancel-close" },
    { name: "close confirmation: the backdrop", flag: "show-close-confirm", point: backdrop, raised: "cancel-close" },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await set({ "save-confirm-session-name": 'Mix "B"', [c.flag]: true });
      assert.deepEqual(await ignored(card), [], "a click on the card");
      assert.deepEqual(await answer(c.point), [c.raised]);
      assert.equal(await bridge.get(c.flag), false);
      // Gone: the same place now reaches nothing that answers.
      assert.deepEqual(await ignored(c.point), []);
    });
  }

  test("with both up, the confirmation takes the clicks first", async () => {
    await set({ "show-save-confirm": true, "show-close-confirm": true });
    assert.deepEqual(await answer(close.cancel), ["cancel-close"]);
    assert.equal(await bridge.get("show-close-confirm"), false);
    assert.equal(await bridge.get("show-save-confirm"), true);
    assert.deepEqual(await answer(save.no), ["close-without-saving"]);
  });

  test("the card follows the dark plug-in look", async () => {
    await set({ "show-close-confirm": true });
    await pixelBecomes(window, ...card, 0x16202e);
    bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: true });
    await pixelBecomes(window, ...card, 0x2a2a2e);
    bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: false });
    await answer(close.cancel);
  });
});

describe("the save question's text", () => {
  const roots = join(dirname(fileURLToPath(import.meta.url)), "roots");
  let bridge = null;
  let window = null;
  // Shown only once the suite above has closed its window: both take the
  // same place on the screen, and a window mapped over the manage window
  // would take the clicks its tests make.
  before(async () => {
    bridge = new Bridge();
    await bridge.load(join(roots, "question_root.slint"), "QuestionRoot", [shareFolder]);
    bridge.send({ op: "geometry", x: 0, y: 0, width: 1000, height: 700 });
    bridge.send({ op: "show" });
    [window] = await until(() => {
      const windows = windowsOf(bridge.pid);
      return windows.length === 1 ? windows : null;
    }, "window mapped");
  });
  after(() => bridge?.close());

  // The message band of the card: 80 px under the 64 px title and a line.
  const band = { x: 290, y: 245 + 65, width: 420, height: 80 };
  const bandPixels = () => {
    const pixel = windowPixels(window);
    const values = [];
    for (let y = band.y; y < band.y + band.height; y += 1)
      for (let x = band.x; x < band.x + band.width; x += 1) values.push(pixel(x, y));
    return values.join(",");
  };
  const set = async (values) => {
    for (const [name, value] of Object.entries(values)) bridge.send({ op: "set", name, value });
    await bridge.sync();
  };
  // No text: every row as the first (the card's edges run down both sides).
  const inkless = (pixels) => pixels.split(",").every((value, i, all) => value === all[i % band.width]);
  // Each text is drawn over a band cleared first: a frame still showing the
  // text before reads steady too, and where two texts look alike a reading
  // of the one before would pass for the one asked for.
  const steady = async (values) => {
    await set({ "show-save": false, message: "" });
    const cleared = await settledReading(bridge, bandPixels, { accept: inkless, what: "the band cleared" });
    await set(values);
    return settledReading(bridge, bandPixels, { accept: (band) => band !== cleared, what: "the band drawn" });
  };

  const names = [
    { name: "quotes", stored: 'Mix "B"' },
    { name: "a backslash before a quote", stored: 'Take \\"2\\"' },
    { name: "braces and letters beyond ASCII", stored: "{Ümlaut} \u2013 'x'" },
  ];
  for (const c of names) {
    test(`a name with ${c.name} shows exactly as stored`, async () => {
      const shown = await steady({ "show-save": true, "session-name": c.stored });
      const expected = `Do you want to save session "${c.stored}" before closing?`;
      assert.equal(await steady({ "show-save": false, message: expected }), shown);
      // The comparison tells texts apart: the name escaped is another picture.
      assert.notEqual(await steady({ message: expected.replace(c.stored, JSON.stringify(c.stored)) }), shown);
    });
  }
});
