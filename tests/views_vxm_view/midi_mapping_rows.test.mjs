// The MIDI mapping window's frame and rows through the interpreter: its
// defaults, the modes, the row actions and the two buttons that end it.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { pixelBecomes, until } from "../support/slint/harness.mjs";
import { MappingWindow, dark, light, row, session } from "./midi_mapping_window.mjs";

const isRow = ([, height]) => height > 38 && height <= 46;
const isNotice = ([, height]) => height > 52 && height <= 60;

describe("an unconfigured window", async () => {
  const window = new MappingWindow();
  before(() => window.open());
  after(() => window.close());

  test("has the header title, mode 0 and no mapping", async () => {
    assert.equal(await window.bridge.get("header-title"), "MIDI MAPPING");
    assert.equal(await window.bridge.get("mode"), 0);
    assert.equal(await window.bridge.get("mapping-count"), 0);
    assert.equal(await window.bridge.get("workspace-popup-open"), false);
  });

  test("shows the empty notice and the header and footer colours", async () => {
    const boxes = window.surfaces();
    assert.equal(boxes.length, 1, JSON.stringify(boxes));
    assert.ok(isNotice(boxes[0]), JSON.stringify(boxes));
    const at = window.pixels();
    assert.equal(at(300, 10), light.background);
    assert.equal(at(10, window.height - 10), light.bar);
  });
});

describe("rows", async () => {
  const window = new MappingWindow();
  before(() => window.open());
  after(() => window.close());

  test("the first row hides the notice and removing the last brings it back", async () => {
    await window.setRows([row("1", "7", "Gain")]);
    await until(() => window.surfaces().length === 1 && isRow(window.surfaces()[0]), "one row, no notice");
    await window.setRows([]);
    await until(() => window.surfaces().length === 1 && isNotice(window.surfaces()[0]), "the notice again");
  });

  test("delete raises remove-mapping with the row once and changes nothing itself", async () => {
    await window.setRows([row("1", "7", "Gain"), row("2", "8", "Freq"), row("3", "9", "Mix")]);
    const boxes = await until(() => (window.surfaces().length === 3 ? window.surfaces() : null), "three rows");
    const from = window.mark();
    const { deleteX } = window.grid();
    await window.click(deleteX + 14, boxes[1][0] - 2 + 23);
    await window.callback("remove-mapping", from);
    await window.bridge.sync();
    assert.deepEqual(window.callbacks(from), [["remove-mapping", 1]]);
    assert.equal(window.surfaces().length, 3);
  });

  test("the back arrow and DONE both raise done", async () => {
    for (const [x, y] of [[24, 24], [window.width - 16 - 40, window.height - 28]]) {
      const from = window.mark();
      await window.click(x, y);
      await window.callback("done", from);
      assert.deepEqual(window.callbacks(from), [["done"]]);
    }
  });

  test("ADD MAPPING raises add-mapping", async () => {
    await window.setRows([]);
    const notice = await until(() => (isNotice(window.surfaces()[0] ?? [0, 0]) ? window.surfaces()[0] : null), "notice");
    const from = window.mark();
    // The button is 4 px under the 60 px notice and 32 high.
    await window.click(window.width / 2, notice[0] - 2 + 60 + 4 + 16);
    await window.callback("add-mapping", from);
    assert.deepEqual(window.callbacks(from), [["add-mapping"]]);
  });
});

// The third field of a row by mode: a parameter drop-down in mode 0, the
// workspace field in every other mode.
const modes = [
  { mode: 0, third: "request-params" },
  { mode: 1, third: "open-workspace-popup" },
  { mode: 5, third: "open-workspace-popup" },
];

describe("modes", async () => {
  const window = new MappingWindow();
  before(async () => {
    await window.open();
    await window.setRows([row("1", "7", "Gain", "/s/Live.joxp", "Live"), row("2", "8", "Freq")]);
  });
  after(() => window.close());

  // The headings' pixels in mode 0, to tell the two sets of texts apart.
  let ccHeadings = null;
  const headings = () => {
    const at = window.pixels();
    const rows = [];
    for (let y = 60; y < 150; y += 1) {
      let line = "";
      for (let x = 20; x < 580; x += 2) line += at(x, y).toString(16);
      rows.push(line);
    }
    return rows.join("\n");
  };

  for (const { mode, third } of modes) {
    test(`mode ${mode}: the headings and the third field`, async () => {
      await window.set("mode", mode);
      await window.bridge.sync();
      const boxes = await until(() => (window.surfaces().length === 2 ? window.surfaces() : null), "two rows");
      if (mode === 0) ccHeadings = headings();
      else if (ccHeadings !== null) {
        // The mode reached the window with the sync; its picture follows
        // with the next frame.
        const shown = await until(() => {
          const now = headings();
          return now !== ccHeadings ? now : null;
        }, "the workspace headings").catch(() => headings());
        assert.notEqual(shown, ccHeadings, "the workspace headings differ");
      }
      const { columnX, column } = window.grid();
      const from = window.mark();
      await window.click(columnX(2) + column / 2, boxes[1][0] - 2 + 23);
      await window.callback(third, from);
      assert.deepEqual(window.callbacks(from)[0], [third, 1]);
      // Leave nothing open for the next mode.
      if (third === "request-params") await window.click(window.width / 2, 20);
      else await window.set("workspace-popup-open", false);
      await window.bridge.sync();
    });
  }
});

describe("the workspace field", async () => {
  const window = new MappingWindow();
  before(async () => {
    await window.open();
    await window.set("mode", 1);
  });
  after(() => window.close());

  test("shows the name, else the path, else nothing", async () => {
    await window.setRows([
      row("1", "1", "", "/other/path.joxp", "Live"),
      row("1", "1", "", "Live", ""),
      row("1", "1", "", "", ""),
      row("1", "1", "", "", "Live"),
    ]);
    const boxes = await until(() => (window.surfaces().length === 4 ? window.surfaces() : null), "four rows");
    window.rest();
    await window.bridge.sync();
    const at = window.pixels();
    const { columnX, column } = window.grid();
    const field = (i) => {
      const top = boxes[i][0] - 2 + 8;
      let text = "";
      for (let y = top + 2; y < top + 28; ++y)
        for (let x = Math.ceil(columnX(2)) + 2; x < columnX(2) + column - 24; ++x) text += at(x, y).toString(16) + ",";
      return text;
    };
    const [named, pathOnly, empty, nameOnly] = [0, 1, 2, 3].map(field);
    assert.equal(pathOnly, named, "the path shows where there is no name");
    assert.equal(nameOnly, named, "the name shows whatever the path");
    assert.notEqual(empty, named, "an empty row shows no text");
    assert.ok(empty.split(",").filter(Boolean).every((c) => c === light.field.toString(16)), "only the field colour");
  });

  test("opens the popup in every case", async () => {
    const boxes = window.surfaces();
    const { columnX, column } = window.grid();
    for (const index of [0, 2]) {
      const from = window.mark();
      await window.click(columnX(2) + column / 2, boxes[index][0] - 2 + 23);
      assert.deepEqual(await window.callback("open-workspace-popup", from), [index]);
      assert.equal(await window.bridge.get("workspace-popup-open"), true);
      await window.set("workspace-popup-open", false);
    }
  });
});

describe("the two palettes", async () => {
  const window = new MappingWindow();
  before(async () => {
    await window.open();
    await window.set("mode", 1);
    await window.setRows([row("1", "7", "", "/s/Live.joxp", "Live")]);
    await window.setSessions([session("Live", "/s/Live.joxp")]);
  });
  after(() => window.close());

  // Where each themed surface shows, with the window's parts as they stand.
  const framePoints = (top) => {
    const { left, columnX } = window.grid();
    return [
      ["header", 300, 10, "background"],
      ["footer", 10, window.height - 10, "bar"],
      ["row", left + 4, top + 23, "surface"],
      ["channel field", columnX(0) + 4, top + 8 + 15, "field"],
      ["workspace field", columnX(2) + 4, top + 8 + 15, "field"],
    ];
  };
  // The card of one session in 600 x 500: 552 x 228 at (24, 136).
  const cardPoints = [
    ["card header", 40, 136 + 10, "background"],
    ["card", 30, 136 + 56 + 5, "card"],
    ["card footer", 30, 136 + 228 - 10, "bar"],
  ];

  async function showsPalette(points, palette) {
    for (const [, x, y, colour] of points) await pixelBecomes(window.id, Math.round(x), Math.round(y), palette[colour]);
  }

  test("switch the frame, rows and fields and back", async () => {
    const [[top]] = await until(() => (window.surfaces().length === 1 ? window.surfaces() : null), "the row");
    window.rest();
    const points = framePoints(top - 2);
    await showsPalette(points, light);
    await window.setDark(true);
    await showsPalette(points, dark);
    await window.setDark(false);
    await showsPalette(points, light);
  });

  test("switch the popup's card, header and footer and back", async () => {
    await window.set("workspace-popup-open", true);
    await showsPalette(cardPoints, light);
    await window.setDark(true);
    await showsPalette(cardPoints, dark);
    await window.setDark(false);
    await showsPalette(cardPoints, light);
  });
});
