// The controller window's header, mode cards and function keys under real
// clicks: what each click raises, and what the cards and keys show for the
// values the host writes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { until } from "../support/slint/harness.mjs";
import { colour, near, shownWindow } from "./controller_window.mjs";

const width = 900;
const height = 700;

// The mode row is 800 px wide and centred; the two cards share it.
const serverCard = { x: 120, y: 90 };
const dawCard = { x: 780, y: 90 };
// Inside each card, below the title and left of the description: plain card.
const serverGround = { x: 60, y: 115 };
const dawGround = { x: 840, y: 115 };

/** Amber-ish pixels of a band, as [x, y] pairs: the info icons. */
function amberIn(pixel, x0, x1, y0, y1, tolerance) {
  const found = [];
  for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) if (near(pixel(x, y), colour.amber, tolerance)) found.push([x, y]);
  return found;
}

describe("controller window: header, mode cards and function keys", async () => {
  const screen = await shownWindow(width, height);

  test("a click on a card raises mode-selected with its mode, also on the selected card", async () => {
    const cases = [
      ["server card, selected", serverCard, 0],
      ["DAW card", dawCard, 1],
      ["DAW card again", dawCard, 1],
      ["server card again", serverCard, 0],
    ];
    for (const [name, at, mode] of cases) {
      const mark = screen.mark();
      await screen.click(at.x, at.y);
      assert.deepEqual(await screen.callback("mode-selected", mark), [mode], name);
      assert.equal(screen.callbacksSince(mark).length, 1, `${name}: one callback`);
    }
    // The window never moves the highlight itself.
    assert.equal(await screen.bridge.get("mode"), 0);
  });

  test("the highlight follows mode alone", async () => {
    const cases = [
      { mode: 1, server: colour.field, daw: colour.raised },
      { mode: 2, server: colour.field, daw: colour.field },
      { mode: 0, server: colour.raised, daw: colour.field },
    ];
    for (const { mode, server, daw } of cases) {
      await screen.set("mode", mode);
      await until(() => {
        const pixel = screen.pixels();
        return pixel(serverGround.x, serverGround.y) === server && pixel(dawGround.x, dawGround.y) === daw;
      }, `card grounds for mode ${mode}`);
    }
  });

  test("the mode row is 800 px wide and centred on a page wider than 832", async () => {
    // Selected cards have a 2 px amber border: find the row's outer edges.
    const edges = async (mode) => {
      await screen.set("mode", mode);
      return until(() => {
        const pixel = screen.pixels();
        const amber = [];
        for (let x = 0; x < width; ++x) if (pixel(x, 124) === colour.amber) amber.push(x);
        // Only once the border has moved over to the selected card (200 ms).
        const onItsSide = amber.every((x) => (mode === 0 ? x < width / 2 : x > width / 2));
        return amber.length >= 2 && onItsSide ? [amber[0], amber.at(-1)] : null;
      }, `borders of mode ${mode}`);
    };
    const [serverLeft] = await edges(0);
    const [, dawRight] = await edges(1);
    assert.ok(Math.abs(serverLeft - (width - 800) / 2) <= 1, `row starts at ${serverLeft}`);
    assert.ok(Math.abs(dawRight - ((width + 800) / 2 - 1)) <= 2, `row ends at ${dawRight}`);
    await screen.set("mode", 0);
  });

  test("an info icon opens its bubble left of the icon and selects nothing", async () => {
    // With neither card selected the titles are grey, and the server card's
    // icon is the only amber drawing right of its description.
    await screen.set("mode", 2);
    // Once the cards' looks have finished changing (their borders were amber).
    await until(() => {
      const p = screen.pixels();
      return p(serverGround.x, serverGround.y) === colour.field && !near(p(447, 150), colour.amber, 40);
    }, "neither card selected");
    const pixel = screen.pixels();
    const icon = amberIn(pixel, 300, 450, 125, 170, 40);
    assert.ok(icon.length > 10, "server info icon found");
    const left = Math.min(...icon.map(([x]) => x));
    const top = Math.min(...icon.map(([, y]) => y));
    const bottom = Math.max(...icon.map(([, y]) => y));
    const middle = Math.round((top + bottom) / 2);
    const mark = screen.mark();
    await screen.click(left + 6, middle);
    // The bubble (raised ground, 1 px border) ends 6 px left of the icon.
    await until(() => screen.pixels()(left - 12, middle) === colour.raised, "bubble left of the icon");
    assert.notEqual(screen.pixels()(left + 30, middle), colour.raised, "nothing right of the icon");
    await screen.bridge.sync();
    assert.deepEqual(screen.callbacksSince(mark), [], "the icon selects nothing");
    await screen.pointerAway();
    await until(() => screen.pixels()(left - 12, middle) !== colour.raised, "bubble gone");
  });

  test("the back tile raises back", async () => {
    const mark = screen.mark();
    await screen.click(24, 24);
    assert.deepEqual(await screen.callback("back", mark), []);
  });

  // The key cards are 320 px wide and centred; their accent bars lie at the
  // left edge, amber for the DAW key and cyan for the fader/trim key.
  const cardLeft = (width - 320) / 2;
  // The bar is clipped by the card's round corners: the middle of its
  // longest run is the card's middle.
  const rowOf = (accent) =>
    until(() => {
      const pixel = screen.pixels();
      let best = { start: 0, length: 0 };
      let start = -1;
      for (let y = 48; y < height - 56; ++y) {
        const on = pixel(cardLeft + 1, y) === accent;
        if (on && start < 0) start = y;
        if (!on && start >= 0) {
          if (y - start > best.length) best = { start, length: y - start };
          start = -1;
        }
      }
      return best.length > 30 ? { top: best.start + Math.round(best.length / 2) - 22 } : null;
    }, "key card");
  const daw = await rowOf(colour.amber);
  const trim = await rowOf(colour.cyan);

  /** The two buttons of a card: hovered-ground runs on its middle row. */
  function buttons(card) {
    const pixel = screen.pixels();
    const y = card.top + 22 + 9; // below the captions' middle, inside the 28 px buttons
    const runs = [];
    let start = -1;
    for (let x = cardLeft; x <= cardLeft + 320; ++x) {
      const on = x < cardLeft + 320 && near(pixel(x, y), colour.hovered, 2);
      if (on && start < 0) start = x;
      if (!on && start >= 0) {
        if (x - start > 20) runs.push({ left: start, right: x - 1, y });
        start = -1;
      }
    }
    return runs;
  }

  test("LEARN and CLEAR raise their four callbacks", async () => {
    const [dawLearn, dawClear] = buttons(daw);
    const [trimLearn, trimClear] = buttons(trim);
    const cases = [
      ["learn-daw-toggle-key", dawLearn],
      ["clear-daw-toggle-key", dawClear],
      ["learn-trim-toggle-key", trimLearn],
      ["clear-trim-toggle-key", trimClear],
    ];
    for (const [name, button] of cases) {
      assert.ok(button, `${name}: button found`);
      const mark = screen.mark();
      await screen.click(button.left + 4, button.y);
      assert.deepEqual(await screen.callback(name, mark), [], name);
      assert.deepEqual(screen.callbacksSince(mark).map(([n]) => n), [name], `${name} alone`);
      await screen.pointerAway();
    }
  });

  test("key texts show as written", async () => {
    /**
     * Columns of the DAW card's key line drawn in its accent colour, left of
     * the LEARN button (whose icon is amber too).
     */
    const keyColumns = () => {
      const pixel = screen.pixels();
      const columns = new Set();
      for (let y = daw.top + 20; y < daw.top + 40; ++y)
        for (let x = cardLeft + 6; x < cardLeft + 150; ++x) if (near(pixel(x, y), colour.amber, 60)) columns.add(x);
      return [...columns];
    };
    const long = "CC 64 ON CHANNEL 16 OF THE SECOND SURFACE";
    const cases = [
      ["OFF", (c) => c.length > 10 && Math.max(...c) < cardLeft + 60],
      ["", (c) => c.length === 0],
      // Not elided: one line drawn on up to the buttons.
      [long, (c) => c.length > 60 && Math.max(...c) > cardLeft + 140],
    ];
    for (const [text, holds] of cases) {
      await screen.set("daw-toggle-key", text);
      await until(() => holds(keyColumns()), `key line for "${text}"`);
    }
  });
});
