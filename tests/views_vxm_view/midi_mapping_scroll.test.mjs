// Scrolling of the body and of the session list: wheel steps of 50 that
// stop at the ends, the thumb's least height, paging by 80 % of the view,
// content pulled back when it shrinks, and a drag with no travel.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { movePointer, pressButton, until, wheel } from "../support/slint/harness.mjs";
import { MappingWindow, footer, header, light, row, runs, session } from "./midi_mapping_window.mjs";

// Item i carries i + 1 letters, so that its text's width tells which one it is.
const label = (i) => "W".repeat(i + 1);

// Each scrolled list: how to fill it, its viewport, the column where its
// items show as runs, their pitch, and where an item's label is drawn.
const lists = [
  {
    name: "the body",
    fill: async (window, count) => {
      await window.set("mode", 1);
      await window.setRows(Array.from({ length: count }, (_, i) => row("1", "1", "", "", label(i))));
    },
    viewport: (window) => [header, window.height - footer],
    itemX: (window) => Math.round(window.grid().left + 4),
    isItem: (c) => c === light.surface,
    itemHeight: 42,
    pitch: 50,
    // The workspace field's text, left of its unfold icon.
    labelArea: (window, top) => {
      const { columnX, column } = window.grid();
      return { x0: Math.ceil(columnX(2)) + 4, x1: Math.floor(columnX(2) + column) - 24, y0: top + 12, y1: top + 32 };
    },
    isLabel: (c) => c !== light.field && c !== light.card,
    wheelX: (window) => Math.round(window.grid().left + 30),
    trackX: (window) => window.width - 7,
    // At the end ADD MAPPING sits above the counter and the 16 px padding.
    atEnd: (window) => {
      const button = runs(window.pixels(), Math.round(window.grid().left + 4), header, window.height - footer, (c) => c >> 16 > 0xa0);
      const gap = button.length === 1 ? window.height - footer - (button[0][0] + button[0][1]) : -1;
      return gap >= 24 && gap <= 40;
    },
  },
  {
    name: "the session list",
    fill: async (window, count) => {
      await window.setSessions(Array.from({ length: count }, (_, i) => session(label(i), `/s/${i}.joxp`)));
      await window.set("workspace-popup-open", true);
    },
    // In a 600 x 500 window the card is 552 x 452 at (24, 24).
    viewport: () => [24 + 56, 500 - 24 - 56],
    itemX: () => 24 + 20 + 3,
    isItem: (c) => c !== light.card,
    itemHeight: 60,
    pitch: 76,
    labelArea: (window, top) => ({ x0: 24 + 20 + 34, x1: 24 + 20 + 300, y0: top + 10, y1: top + 32 }),
    isLabel: (c) => (c >> 16) > 0x80,
    wheelX: () => 300,
    trackX: () => 600 - 24 - 7,
    // At the end the last row ends 20 px above the list's bottom.
    atEnd: (window) => {
      const found = items(window, lists[1]);
      const last = found[found.length - 1];
      return last !== undefined && Math.abs(500 - 24 - 56 - 20 - (last[0] + last[1])) <= 3;
    },
  },
];

function items(window, list) {
  const [top, bottom] = list.viewport(window);
  // Only whole items: one cut at the top of the view shows part of its label.
  return runs(window.pixels(), list.itemX(window), top, bottom, list.isItem).filter(
    ([y, h]) => y > top && Math.abs(h - list.itemHeight) <= 3,
  );
}

/** Width of the label drawn in the item whose box starts at `top`. */
function labelWidth(window, list, top) {
  const at = window.pixels();
  const area = list.labelArea(window, top);
  let first = -1;
  let last = -1;
  for (let x = area.x0; x < area.x1; ++x) {
    for (let y = area.y0; y < area.y1; ++y) {
      if (list.isLabel(at(x, y))) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

/**
 * Where the content stands: the screen y that item 0's top would have,
 * from the first item wholly inside the viewport and which one it is.
 */
function contentTop(window, list, widths) {
  const [item] = items(window, list);
  if (item === undefined) return null;
  const index = Math.round((labelWidth(window, list, item[0]) - widths.first) / widths.letter);
  return item[0] - index * list.pitch;
}

for (const list of lists) {
  describe(`scrolling ${list.name}`, async () => {
    const window = new MappingWindow(600, 500);
    const widths = { first: 0, letter: 0 }; // the first label's width and one more letter's
    let restTop = 0; // contentTop with nothing scrolled
    before(async () => {
      await window.open();
      await list.fill(window, 12);
      const [first] = await until(() => (items(window, list).length > 2 ? items(window, list) : null), "items shown");
      const second = items(window, list)[1];
      widths.first = labelWidth(window, list, first[0]);
      widths.letter = labelWidth(window, list, second[0]) - widths.first;
      restTop = first[0];
    });
    after(() => window.close());

    const [top, bottom] = list.viewport(window);
    const viewportHeight = bottom - top;
    const scrolled = () => restTop - contentTop(window, list, widths);

    // The position once the picture holds still: a notch may arrive as
    // more than one event, and rebuilt rows animate their colours in.
    async function settle() {
      await window.bridge.sync();
      const readings = [];
      await until(async () => {
        readings.push(scrolled());
        await new Promise((resolve) => setTimeout(resolve, 40));
        const recent = readings.slice(-4);
        return recent.length === 4 && recent.every((r) => r === recent[0] && r !== null && !Number.isNaN(r));
      }, "a still picture");
      return readings[readings.length - 1];
    }

    const thumb = () => {
      const at = window.pixels();
      // Runs of a pixel or two are the track's rounded ends.
      const found = runs(at, list.trackX(window), top + 8, bottom - 8, (c) => c !== 0x02060c).filter(([, h]) => h > 3);
      // The whole track in another colour: no scrollbar.
      return found.length === 1 && found[0][1] < viewportHeight - 20 ? found[0] : null;
    };

    test("wheel steps move by 50 and stop at the end and at the start", async () => {
      // A notch may come as more than one wheel event, or late: each move
      // is a whole number of 50 px steps until the end cuts the last one.
      const positions = [await settle()];
      for (let i = 0; i < 16; ++i) {
        await wheel(window.x + list.wheelX(window), window.y + top + 20, false);
        positions.push(await settle());
      }
      const changes = positions.slice(1).map((p, i) => p - positions[i]).filter((move) => move !== 0);
      assert.ok(changes.length >= 2, JSON.stringify(positions));
      for (const move of changes.slice(0, -1)) assert.ok(move > 0 && move % 50 === 0, JSON.stringify(positions));
      assert.ok(changes[changes.length - 1] > 0, JSON.stringify(positions));
      assert.ok(list.atEnd(window), `not at the end: ${JSON.stringify(positions)}`);
      // Back up to the start, where it stops again.
      for (let i = 0; i < 30 && (await settle()) > 0; ++i) await wheel(window.x + list.wheelX(window), window.y + top + 20, true);
      assert.equal(await settle(), 0);
      await wheel(window.x + list.wheelX(window), window.y + top + 20, true);
      assert.equal(await settle(), 0);
    });

    test("a press below the thumb pages down by 80 % of the view, above it back up", async () => {
      assert.equal(await settle(), 0);
      const [thumbTop, thumbHeight] = await until(thumb, "the thumb");
      await window.click(list.trackX(window), thumbTop + thumbHeight + 10);
      const paged = await settle();
      assert.ok(Math.abs(paged - 0.8 * viewportHeight) <= 1.5, `paged ${paged}, view ${viewportHeight}`);
      await window.click(list.trackX(window), top + 9);
      assert.equal(await settle(), 0);
      window.rest();
    });

    test("content that shrinks is pulled back", async () => {
      for (let i = 0; i < 20; ++i) await wheel(window.x + list.wheelX(window), window.y + top + 20, false);
      const atEnd = await settle();
      await list.fill(window, 10);
      const after = await settle();
      assert.ok(Math.abs(atEnd - after - 2 * list.pitch) <= 1, `from ${atEnd} to ${after}`);
      // Four items fit the view (the popup's card keeps its height with four).
      await list.fill(window, 4);
      assert.equal(await settle(), 0);
      assert.equal(thumb(), null, "no scrollbar without overflow");
      await list.fill(window, 12);
    });
  });
}

describe("the body's thumb", async () => {
  const window = new MappingWindow(600, 500);
  before(async () => {
    await window.open();
    await window.setRows(Array.from({ length: 120 }, () => row("1", "1", "Gain")));
  });
  after(() => window.close());

  test("is never shorter than 30", async () => {
    const found = await until(() => {
      const hits = runs(window.pixels(), window.width - 7, header + 8, window.height - footer - 8, (c) => c !== 0x02060c).filter(
        ([, h]) => h > 3,
      );
      return hits.length === 1 && hits[0][1] < 100 ? hits : null;
    }, "the thumb");
    assert.ok(Math.abs(found[0][1] - 30) <= 1, JSON.stringify(found));
  });
});

describe("a window too low for its thumb", async () => {
  // 150 high: a 46 px view, a 30 px track and a 30 px thumb, no travel.
  const window = new MappingWindow(600, 150);
  before(async () => {
    await window.open();
    await window.setRows(Array.from({ length: 6 }, () => row("1", "1", "Gain")));
  });
  after(() => window.close());

  test("leaves the content in place when the thumb is dragged", async () => {
    const accent = () => window.pixels()(300, header + 16);
    await until(() => accent() === 0x5de6ff, "the mode heading's accent at the top");
    const x = window.x + window.width - 7;
    const y = window.y + header + 8 + 15;
    movePointer(x, y);
    pressButton(1, true);
    for (const dy of [5, 10, 20]) movePointer(x, y + dy);
    pressButton(1, false);
    await window.bridge.sync();
    await new Promise((resolve) => setTimeout(resolve, 100)); // a frame after the drag
    assert.equal(accent(), 0x5de6ff);
  });
});
