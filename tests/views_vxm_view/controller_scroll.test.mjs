// The controller page's scrolling with real wheel steps, track presses and
// thumb drags, its content located by the mapping cards' headers.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { heldClick, movePointer, pressButton, until, wheel } from "../support/slint/harness.mjs";
import { colour, entry, shownWindow } from "./controller_window.mjs";

const width = 900;
const height = 700;
const viewport = height - 104;
const trackX = width - 7;

const amberish = (p) => ((p >> 16) & 0xff) > 0x60 && ((p >> 8) & 0xff) > 0x30 && (p & 0xff) < 0x70;

/** Folded cards; only card `marked` has a cyan dot. */
const cards = (count, marked = -1) => Array.from({ length: count }, (_, i) => entry(i + 1, { portSet: i === marked }));

describe("controller window: page scrolling", async () => {
  const screen = await shownWindow(width, height);
  const left = screen.matrixLeft();
  const marked = 8;
  await screen.setEntries(cards(30, marked));
  await screen.pointerAway();
  // Where the first card's header lies with the page at its top.
  const [firstTop] = await until(() => {
    const tops = screen.cardTops();
    return tops.length > 3 ? tops : null;
  }, "cards shown");

  /** The marked card's top: the header whose status dot is cyan. */
  function markedTop() {
    const pixel = screen.pixels();
    return screen.cardTops(pixel).find((top) => pixel(left + 18, top + 20) === colour.cyan) ?? null;
  }
  /** The offset of the content: how far the marked card has moved up. */
  const offset = () => {
    const top = markedTop();
    return top === null ? null : firstTop + 48 * marked - top;
  };
  /** The ADD NEW MAPPING button's bottom row, down the matrix's middle. */
  function addButtonBottom() {
    const pixel = screen.pixels();
    let bottom = null;
    for (let y = 48; y < height - 56; ++y) if (amberish(pixel(width / 2, y))) bottom = y;
    return bottom;
  }
  const bottomRow = height - 56 - 16 - 1;
  // The selected server card's top border lies 16 px into the viewport
  // while the page is at its top.
  const atTop = () => screen.pixels()(200, 48 + 16) === colour.amber;
  /** Pages with presses on the track (above or below the thumb) until `done`. */
  async function pageUntil(done, pressY, what) {
    for (let i = 0; i < 12 && !done(); ++i) {
      await heldClick(trackX, pressY);
      await screen.bridge.sync();
    }
    await until(done, what);
  }
  const toTop = () => pageUntil(atTop, 48 + 10, "at the top");
  const toBottom = () => pageUntil(() => addButtonBottom() === bottomRow, height - 56 - 10, "at the bottom");

  test("a wheel step moves the content by 50, and the ends hold it", async () => {
    const before = screen.cardTops()[0];
    await wheel(width / 2, 300, false);
    const moved = await until(() => {
      const top = screen.cardTops()[0];
      return top !== before ? before - top : null;
    }, "content moved");
    assert.ok(moved > 0 && moved % 50 === 0, `moved ${moved}`);
    await toTop();
    await wheel(width / 2, 300, true);
    await screen.bridge.sync();
    assert.ok(atTop(), "no further up than the top");
    // At the bottom the button's bottom rests 16 px above the footer.
    await toBottom();
    await wheel(width / 2, 300, false);
    await screen.bridge.sync();
    assert.equal(addButtonBottom(), bottomRow, "no further down than the bottom");
    await toTop();
  });

  test("a press on the track below the thumb pages down by 80 % of the viewport", async () => {
    assert.equal(offset(), null, "the marked card starts below the viewport");
    await heldClick(trackX, height - 56 - 12);
    const paged = await until(offset, "marked card paged into view");
    assert.ok(Math.abs(paged - 0.8 * viewport) <= 1.5, `paged ${paged}`);
    // Presses above the thumb page back to the top.
    await toTop();
  });

  test("rows removed at the bottom snap the content to the viewport's bottom", async () => {
    await toBottom();
    // As the view's kept model removes the surplus rows.
    screen.bridge.send({ op: "row-remove", name: "mapping-entries", index: 20, count: 10 });
    await screen.bridge.sync();
    await until(() => addButtonBottom() === bottomRow, "the shorter content's bottom at the viewport's");
    screen.bridge.send({ op: "row-remove", name: "mapping-entries", index: 2, count: 18 });
    // Now shorter than the viewport: back at the top, no scrollbar.
    await until(() => screen.cardTops()[0] === firstTop, "at the top");
    await until(() => screen.pixels()(trackX, 200) === colour.page, "no track");
    await screen.setEntries(cards(30, marked));
    // The scrollbar went and came back under the resting pointer: the
    // interpreter takes presses on the new track only after the pointer
    // has been elsewhere.
    await screen.pointerAway();
    await toTop();
  });

  test("the thumb is at least 30 px", async () => {
    // 300 px window: a 196 px viewport over about 1900 px of content would
    // give a thumb of 196 / 1900 x 180 = 19 px.
    screen.bridge.send({ op: "geometry", x: 0, y: 0, width, height: 300 });
    const thumb = await until(() => {
      const pixel = screen.pixels();
      let length = 0;
      for (let y = 48; y < 300 - 56; ++y) if (amberish(pixel(trackX, y))) ++length;
      return length > 0 && pixel(width / 2, 296) === colour.footer ? length : null;
    }, "thumb in the short window");
    // 30 px with its 1 px border in the track's colour at both ends.
    assert.ok(Math.abs(thumb - 28) <= 1, `thumb ${thumb}`);
  });

  test("in a 140 px window a thumb drag leaves the content in place", async () => {
    // Viewport 36, track 20, thumb 30: no free travel.
    screen.bridge.send({ op: "geometry", x: 0, y: 0, width, height: 140 });
    await until(() => screen.pixels()(width / 2, 136) === colour.footer, "window at 140");
    await until(atTop, "content at its top");
    for (const to of [48 + 2, 48 + 30]) {
      movePointer(trackX, 48 + 12);
      pressButton(1, true);
      try {
        movePointer(trackX, to);
        movePointer(trackX, to + 1);
        await screen.bridge.sync();
      } finally {
        pressButton(1, false);
      }
      await screen.bridge.sync();
      assert.ok(atTop(), `drag to ${to}: content in place`);
    }
    screen.bridge.send({ op: "geometry", x: 0, y: 0, width, height });
  });
});
