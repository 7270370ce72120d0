// The mapping cards under real clicks: which part of a card raises what,
// the card heights shown by where the next card takes its clicks, the
// height animation when the view rewrites a row, and what the entry's
// flags and the mode show.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { until } from "../support/slint/harness.mjs";
import { colour, entry, shownWindow } from "./controller_window.mjs";

const width = 900;
const height = 900;

describe("controller window: mapping cards", async () => {
  const screen = await shownWindow(width, height);
  const left = screen.matrixLeft(); // 25 at this width
  const cardWidth = width - 2 * left;
  const nameX = left + 60;
  const deleteX = left + cardWidth - 52; // the 24 px bin at W - 64 .. W - 40
  const chevronX = left + cardWidth - 21;

  async function show(mode, entries, expectedTops) {
    await screen.set("mode", mode);
    await screen.setEntries(entries);
    await screen.pointerAway();
    return until(() => {
      const tops = screen.cardTops();
      return expectedTops(tops) ? tops : null;
    }, `cards of mode ${mode} settled`);
  }

  test("the bin raises only remove-mapping, the rest of the header toggle-mapping-enabled", async () => {
    const [top0, top1] = await show(0, [entry(1), entry(2, { enabled: true })], (t) => t.length === 2);
    const cases = [
      ["bin of the folded first card", deleteX, top0 + 20, ["remove-mapping", 0]],
      ["bin of the expanded second card", deleteX, top1 + 20, ["remove-mapping", 1]],
      ["name of the first card", nameX, top0 + 20, ["toggle-mapping-enabled", 0]],
      ["chevron of the second card", chevronX, top1 + 20, ["toggle-mapping-enabled", 1]],
      ["status dot of the second card", left + 18, top1 + 20, ["toggle-mapping-enabled", 1]],
      ["header's empty middle", left + cardWidth / 2, top0 + 5, ["toggle-mapping-enabled", 0]],
    ];
    for (const [name, x, y, expected] of cases) {
      const mark = screen.mark();
      await screen.click(x, y);
      await screen.callback(expected[0], mark);
      assert.deepEqual(screen.callbacksSince(mark), [expected], name);
    }
    await screen.pointerAway();
  });

  test("an expanded card is 110 high, 164 in mode 1, a folded one 40", async () => {
    const cases = [
      { name: "folded", mode: 0, enabled: false, cardHeight: 40 },
      { name: "expanded", mode: 0, enabled: true, cardHeight: 110 },
      { name: "expanded in mode 1", mode: 1, enabled: true, cardHeight: 164 },
      { name: "folded in mode 1", mode: 1, enabled: false, cardHeight: 40 },
    ];
    for (const c of cases) {
      const entries = [entry(1, { enabled: c.enabled }), entry(2)];
      const [top0, top1] = await show(c.mode, entries, (t) => t.length === 2 && t[1] - t[0] === c.cardHeight + 8);
      // The next header takes clicks at both its ends.
      for (const y of [top1 + 3, top1 + 37]) {
        const mark = screen.mark();
        await screen.click(nameX, y);
        await screen.callback("toggle-mapping-enabled", mark);
        assert.deepEqual(screen.callbacksSince(mark), [["toggle-mapping-enabled", 1]], `${c.name}, y ${y - top0}`);
      }
    }
  });

  test("a row rewritten with enabled flipped animates the card's height", async () => {
    // What the view's kept model sends: the changed row alone.
    const seen = new Set();
    const [top0] = await show(0, [entry(1), entry(2)], (t) => t.length === 2 && t[1] - t[0] === 48);
    for (let attempt = 0; attempt < 4 && ![...seen].some((d) => d > 48 && d < 118); ++attempt) {
      const enabled = attempt % 2 === 0;
      screen.bridge.send({ op: "row-set", name: "mapping-entries", index: 0, value: entry(1, { enabled }) });
      const end = enabled ? 118 : 48;
      await until(() => {
        const tops = screen.cardTops();
        if (tops.length === 2 && tops[0] === top0) seen.add(tops[1] - top0);
        return tops[1] - top0 === end;
      }, "the card's end height");
    }
    assert.ok(
      [...seen].some((d) => d > 48 && d < 118),
      `a frame between 40 and 110 (next header at ${[...seen].sort((a, b) => a - b).join(", ")} below the first)`,
    );
  });

  test("ADD NEW MAPPING raises add-mapping once per click and adds nothing itself", async () => {
    const [top0] = await show(0, [entry(1)], (t) => t.length === 1);
    const mark = screen.mark();
    for (let i = 0; i < 2; ++i) await screen.click(width / 2, top0 + 48 + 16);
    await until(() => screen.callbacksSince(mark).length >= 2, "two callbacks");
    await screen.bridge.sync();
    assert.deepEqual(screen.callbacksSince(mark), [["add-mapping"], ["add-mapping"]]);
    assert.equal(screen.cardTops().length, 1, "still one card");
  });

  test("a folded card's body takes no click", async () => {
    const [top0] = await show(0, [entry(1)], (t) => t.length === 1);
    // Where the MIDI IN field lies when the card is expanded, below ADD NEW
    // MAPPING (top + 48 .. top + 80): the hidden body is still placed there.
    const mark = screen.mark();
    await screen.click(left + 60, top0 + 90);
    // Had a field taken it, the selection list would now take this click.
    await screen.click(120, 90);
    await screen.callback("mode-selected", mark);
    assert.deepEqual(screen.callbacksSince(mark), [["mode-selected", 0]]);
  });

  test("the status dot follows portSet in both states", async () => {
    const cases = [
      [false, false, colour.greyDot],
      [false, true, colour.cyan],
      [true, false, colour.greyDot],
      [true, true, colour.cyan],
    ];
    for (const [enabled, portSet, dot] of cases) {
      const [top0] = await show(0, [entry(1, { enabled, portSet })], (t) => t.length === 1);
      await until(() => screen.pixels()(left + 18, top0 + 20) === dot, `dot for enabled ${enabled}, portSet ${portSet}`);
    }
  });

  test("the DAW block exists only in mode 1", async () => {
    // The FROM DAW field's ground, below the MIDI IN field: 12 + 46 + 8 into the body.
    const cases = [
      [1, (p) => p === colour.field],
      [0, (p) => p !== colour.field],
      [2, (p) => p !== colour.field],
    ];
    for (const [mode, holds] of cases) {
      const [top0] = await show(mode, [entry(1, { enabled: true })], (t) => t.length === 1);
      await until(() => holds(screen.pixels()(left + 60, top0 + 40 + 66 + 24)), `DAW block in mode ${mode}`);
    }
  });
});
