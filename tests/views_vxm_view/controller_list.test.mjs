// The shared selection list under real clicks: which options each field
// opens and where, what a pick raises, closing from outside, the list's
// height rule and its scrolling.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { until, wheel } from "../support/slint/harness.mjs";
import { colour, entry, near, shownWindow } from "./controller_window.mjs";

const width = 900;
const height = 1000;

const portsIn = ["in A", "in B"];
const portsOut = ["out A", "out B", "out C"];
const protocols = ["HUI", "Mackie Control"];

describe("controller window: selection list", async () => {
  const screen = await shownWindow(width, height);
  const left = screen.matrixLeft();
  const column = (width - 2 * left - 50) / 3;
  await screen.setList("midi-ports-in", portsIn);
  await screen.setList("midi-ports-out", portsOut);
  await screen.setList("protocols", protocols);
  await screen.set("mode", 1);
  await screen.setEntries([entry(1, { enabled: true }), entry(2, { enabled: true })]);
  const [, top1] = await until(() => {
    const tops = screen.cardTops();
    return tops.length === 2 && tops[1] - tops[0] === 172 ? tops : null;
  }, "two expanded cards");

  /** The top of a field's box: its ground starts 1 px below its border. */
  function fieldTop(x, from) {
    const pixel = screen.pixels();
    for (let y = from; y < from + 60; ++y) if (pixel(x, y) === colour.field) return y - 1;
    throw new Error(`no field below ${from} at x ${x}`);
  }

  // The second card's five fields: three in its first line, two below.
  const firstLine = fieldTop(left + 20, top1 + 52);
  const secondLine = fieldTop(left + 20, firstLine + 40);
  const fields = {
    midiIn: { x: left + 14, y: firstLine, options: portsIn },
    midiOut: { x: left + 14 + column + 10, y: firstLine, options: portsOut },
    protocol: { x: left + 14 + 2 * (column + 10), y: firstLine, options: protocols },
    fromDaw: { x: left + 14, y: secondLine, options: portsIn },
    toDaw: { x: left + 14 + column + 10, y: secondLine, options: portsOut },
  };
  const at = (field, dx, dy) => [Math.round(field.x + dx), Math.round(field.y + dy)];

  /** Rows of the list panel at x, from its top down, in its ground colour. */
  function panelHeight(x, top) {
    const pixel = screen.pixels();
    let y = top + 1; // the top border is blended
    while (y < height && near(pixel(x, y), colour.raised, 4)) ++y;
    return y + 1 - top; // and the bottom border
  }

  test("each field opens its options under itself, and a pick raises row, key and option", async () => {
    for (const [key, field] of Object.entries(fields)) {
      const mark = screen.mark();
      await screen.click(...at(field, 40, 15));
      // The panel hangs 2 px below the field and is as wide as it.
      const listTop = field.y + 32;
      await until(() => near(screen.pixels()(...at(field, 4, 34)), colour.raised, 4), `${key}: list open`);
      assert.ok(Math.abs(panelHeight(Math.round(field.x + 4), listTop) - (field.options.length * 28 + 4)) <= 1, `${key}: height`);
      // The last option, in the middle of its row.
      const last = field.options.length - 1;
      await screen.click(...at(field, 30, 32 + 2 + 28 * last + 14));
      assert.deepEqual(await screen.callback("mapping-field-changed", mark), [1, key, field.options[last]], key);
      assert.equal(screen.callbacksSince(mark).length, 1, `${key}: one callback`);
      await until(() => !near(screen.pixels()(...at(field, 4, 34)), colour.raised, 4), `${key}: list closed`);
    }
  });

  test("a click outside the list closes it without a callback", async () => {
    const field = fields.midiOut;
    const mark = screen.mark();
    await screen.click(...at(field, 40, 15));
    await until(() => near(screen.pixels()(...at(field, 4, 34)), colour.raised, 4), "list open");
    await screen.click(width - 30, 20);
    await until(() => !near(screen.pixels()(...at(field, 4, 34)), colour.raised, 4), "list closed");
    // The page takes clicks again.
    await screen.click(120, 90);
    await screen.callback("mode-selected", mark);
    assert.deepEqual(screen.callbacksSince(mark), [["mode-selected", 0]]);
  });

  test("the list is 28 px an option and 4 more, at most 280", async () => {
    const names = (n) => Array.from({ length: n }, (_, i) => `P${i + 1}`);
    const field = fields.protocol;
    const cases = [
      [0, 4],
      [9, 256],
      [10, 280],
    ];
    for (const [count, expected] of cases) {
      await screen.setList("protocols", names(count));
      await screen.click(...at(field, 40, 15));
      await until(() => Math.abs(panelHeight(Math.round(field.x + 4), field.y + 32) - expected) <= 1, `${count} options: ${expected}`);
      await screen.click(width - 30, 20);
      await until(() => !near(screen.pixels()(...at(field, 4, 34)), colour.raised, 4), "list closed");
    }
    await screen.setList("protocols", protocols);
  });

  test("a long list scrolls under the wheel", async () => {
    const names = Array.from({ length: 20 }, (_, i) => `P${i + 1}`);
    await screen.setList("protocols", names);
    const field = fields.protocol;
    const mark = screen.mark();
    await screen.click(...at(field, 40, 15));
    await until(() => near(screen.pixels()(...at(field, 4, 34)), colour.raised, 4), "list open");
    // The first row's text, to see the list move.
    const firstRow = () => {
      const pixel = screen.pixels();
      const row = [];
      for (let dx = 8; dx < 60; ++dx) for (const dy of [44, 48, 52]) row.push(pixel(...at(field, dx, dy)));
      return row.join();
    };
    const before = firstRow();
    await wheel(...at(field, 40, 32 + 100), false);
    await until(() => firstRow() !== before, "the list moved");
    // A wheel step is 50 px (one turn may give more than one step): after n
    // steps the row 16 px into the panel is option (14 + 50 n) / 28.
    await screen.click(...at(field, 30, 32 + 2 + 14));
    const [row, key, value] = await screen.callback("mapping-field-changed", mark);
    assert.deepEqual([row, key], [1, "protocol"]);
    const index = Number(value.slice(1)) - 1;
    const steps = [1, 2, 3, 4, 5, 6].filter((n) => Math.floor((14 + 50 * n) / 28) === index);
    assert.ok(steps.length > 0, `picked ${value} after scrolling`);
    await screen.setList("protocols", protocols);
  });

  test("a field near the bottom still gets an 84 px list", async () => {
    // Shrink the window until the room under the first line's fields is
    // less than 84 (the fields stay above the 56 px footer).
    const field = fields.midiOut;
    const shortHeight = Math.round(field.y) + 90;
    screen.bridge.send({ op: "geometry", x: 0, y: 0, width, height: shortHeight });
    await until(() => screen.pixels()(width / 2, shortHeight - 4) === colour.footer, "window shrunk");
    // Four options: 116 px of list in an 84 px panel, so the thumb is
    // 84 / 116 x (84 - 16) = 49 px long; a 58 px panel (the room) would give 30.
    await screen.setList("midi-ports-out", ["o1", "o2", "o3", "o4"]);
    await screen.click(...at(field, 40, 15));
    const trackX = Math.round(field.x + column - 7);
    const thumb = await until(() => {
      const pixel = screen.pixels();
      let length = 0;
      for (let y = Math.round(field.y + 32); y < shortHeight; ++y) {
        const p = pixel(trackX, y);
        if (((p >> 16) & 0xff) > 0x60 && (p & 0xff) < 0x70) ++length;
      }
      return length > 20 ? length : null;
    }, "thumb shown");
    assert.ok(Math.abs(thumb - 47) <= 3, `thumb ${thumb} px (border excluded)`);
    await screen.click(width - 30, 20);
    screen.bridge.send({ op: "geometry", x: 0, y: 0, width, height });
    await screen.setList("midi-ports-out", portsOut);
  });
});
