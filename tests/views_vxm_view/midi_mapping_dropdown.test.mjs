// The drop-down fields and their one option list: the request before the
// list opens, picks, live answers, dismissing, and where and how large the
// list is.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { until } from "../support/slint/harness.mjs";
import { MappingWindow, light, row, runs } from "./midi_mapping_window.mjs";

const numbers = (count, from = 1) => Array.from({ length: count }, (_, i) => String(from + i));

// The fields of a row: [kind, list property, request callback, change callback, column].
const fields = [
  ["channel", "available-channels", "request-channels", "channel-changed", 0],
  ["midiData", "available-midi-data", "request-midi-data", "midi-data-changed", 1],
  ["param", "available-params", "request-params", "parameter-selected", 2],
];

/** The open list's box: [top, height] down the column x, in the list colour. */
function listBox(window, x, fromY) {
  const at = window.pixels();
  const found = runs(at, Math.round(x), fromY, window.height, (c) => c === light.listBackground);
  return found.length > 0 ? found[0] : null;
}

async function fieldPlace(window, rowIndex, column) {
  const boxes = await until(() => (window.surfaces().length > rowIndex ? window.surfaces() : null), "rows shown");
  const { columnX } = window.grid();
  return { x: columnX(column), top: boxes[rowIndex][0] - 2 + 8 };
}

describe("a drop-down field", async () => {
  const window = new MappingWindow();
  before(async () => {
    await window.open();
    await window.setRows([row("1", "7", "Gain"), row("2", "8", "Freq")]);
  });
  after(() => window.close());

  for (const [kind, list, request, change, column] of fields) {
    test(`${kind}: a click requests the list of its row, then opens it under the field`, async () => {
      await window.setList(list, ["a", "b", "c"]);
      const field = await fieldPlace(window, 1, column);
      const from = window.mark();
      await window.click(field.x + 20, field.top + 15);
      assert.deepEqual(await window.callback(request, from), [1]);
      const box = await until(() => listBox(window, field.x + 6, field.top + 31), "the list open");
      // 2 px under the field, three options of 28 and 4 px of padding.
      assert.ok(Math.abs(box[0] - (field.top + 32)) <= 2, `top ${box[0]}`);
      assert.ok(Math.abs(box[1] - 88) <= 3, `height ${box[1]}`);

      // The second option (2 + 28 + 14 into the list).
      const pickFrom = window.mark();
      await window.click(field.x + 30, field.top + 32 + 2 + 28 + 14);
      assert.deepEqual(await window.callback(change, pickFrom), [1, "b"]);
      await until(() => listBox(window, field.x + 6, field.top + 31) === null, "the list closed");
      assert.deepEqual(window.callbacks(pickFrom), [[change, 1, "b"]]);
    });
  }

  test("an answer while the list is open replaces its options", async () => {
    await window.setList("available-channels", ["1", "2"]);
    const field = await fieldPlace(window, 0, 0);
    const from = window.mark();
    await window.click(field.x + 20, field.top + 15);
    await window.callback("request-channels", from);
    await until(() => Math.abs((listBox(window, field.x + 6, field.top + 31) ?? [0, 0])[1] - 60) <= 3, "two options");
    await window.setList("available-channels", numbers(5));
    await until(() => Math.abs((listBox(window, field.x + 6, field.top + 31) ?? [0, 0])[1] - 144) <= 3, "five options");
    const pickFrom = window.mark();
    await window.click(field.x + 30, field.top + 32 + 2 + 4 * 28 + 14);
    assert.deepEqual(await window.callback("channel-changed", pickFrom), [0, "5"]);
  });

  test("a click outside closes the list with no callback", async () => {
    const field = await fieldPlace(window, 0, 0);
    const from = window.mark();
    await window.click(field.x + 20, field.top + 15);
    await window.callback("request-channels", from);
    await until(() => listBox(window, field.x + 6, field.top + 31), "the list open");
    const outsideFrom = window.mark();
    await window.click(window.width - 30, window.height - 120);
    await until(() => listBox(window, field.x + 6, field.top + 31) === null, "the list closed");
    await window.bridge.sync();
    assert.deepEqual(window.callbacks(outsideFrom), []);
  });
});

// Height and width of the list: options, window size, field.
const sizes = [
  { name: "nine options fit without a scrollbar", width: 600, height: 500, options: 9, listHeight: 256, listWidth: null, scrollbar: false },
  { name: "ten options stop at 280 and scroll", width: 600, height: 700, options: 10, listHeight: 280, listWidth: null, scrollbar: true },
  { name: "near the bottom a list still gets 84", width: 600, height: 280, options: 10, listHeight: 84, listWidth: null, scrollbar: true },
  { name: "a field narrower than 120 gets a list 120 wide", width: 300, height: 500, options: 3, listHeight: 88, listWidth: 120, scrollbar: false },
];

for (const size of sizes) {
  describe(`the option list: ${size.name}`, async () => {
    const window = new MappingWindow(size.width, size.height);
    before(async () => {
      await window.open();
      await window.setRows([row("1", "7", "Gain")]);
      await window.setList("available-channels", numbers(size.options));
    });
    after(() => window.close());

    test("has the size of the rule", async () => {
      const field = await fieldPlace(window, 0, 0);
      const from = window.mark();
      await window.click(field.x + 20, field.top + 15);
      await window.callback("request-channels", from);
      const box = await until(() => listBox(window, field.x + 6, field.top + 31), "the list open");
      window.rest();
      assert.ok(Math.abs(box[1] - size.listHeight) <= 3, `height ${box[1]}, wanted ${size.listHeight}`);
      const at = window.pixels();
      const middle = box[0] + Math.round(box[1] / 2);
      // The width: the list colour along the middle line from the field's left edge.
      const across = runs((x, y) => at(y, x), middle, Math.round(field.x) + 1, window.width, (c) => ![light.background, light.surface, light.field, light.bar].includes(c));
      const listWidth = size.listWidth ?? (window.grid().column);
      assert.ok(Math.abs(across[0][1] - listWidth) <= 4, `width ${across[0][1]}, wanted ${listWidth}`);
      // The scrollbar's track sits 10 px inside the right edge.
      const trackX = Math.round(field.x) + Math.round(listWidth) - 8;
      const track = at(trackX, middle);
      assert.equal(track !== light.listBackground, size.scrollbar, `at the track: ${track.toString(16)}`);
    });
  });
}
