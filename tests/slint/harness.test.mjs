// The harness's own reading of windows: which windows a process has, and
// snapshots of their pixels that stay what they were when taken, however
// many later snapshots follow.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { Bridge, until, windowPixels, windowsOf } from "../support/slint/harness.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "roots", "fill_root.slint");
const marker = 0x204080;
const hex = (colour) => `#${colour.toString(16).padStart(6, "0")}`;

describe("window snapshots", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(root, "FillRoot");
  bridge.send({ op: "geometry", x: 100, y: 100, width: 160, height: 120 });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  await until(() => windowPixels(window)(10, 100) === marker, "first frame");

  /** Sets the fill and waits for a frame showing it. */
  async function fill(colour) {
    bridge.send({ op: "set", name: "fill", value: hex(colour) });
    await until(() => windowPixels(window)(10, 10) === colour, `fill ${hex(colour)}`);
  }

  test("the windows of a process are its own and only its own", () => {
    assert.deepEqual(windowsOf(bridge.pid), [window]);
    assert.deepEqual(windowsOf(process.pid), []);
  });

  const cases = [
    // Rows read at once, before any later snapshot.
    { name: "read at once", later: 0, readFirst: [] },
    // Later frames of other colours, up to well past what the reader
    // keeps on its side: an older snapshot must not show a newer frame.
    { name: "read after 3 later frames", later: 3, readFirst: [] },
    { name: "read after 12 later frames", later: 12, readFirst: [] },
    // One row read before the later frames, the others only after them.
    { name: "one row read before 12 later frames", later: 12, readFirst: [[5, 5]] },
  ];
  for (const [index, c] of cases.entries()) {
    test(`a snapshot keeps its frame: ${c.name}`, async () => {
      const colour = 0x100000 * (index + 1) + 0x11;
      await fill(colour);
      const held = windowPixels(window);
      for (const [x, y] of c.readFirst) assert.equal(held(x, y), colour);
      for (let i = 1; i <= c.later; ++i) await fill(colour + 0x100 * i);
      for (const [x, y] of [[0, 0], [159, 40], [80, 79]]) assert.equal(held(x, y), colour, `fill at ${x},${y}`);
      for (const [x, y] of [[0, 80], [159, 119]]) assert.equal(held(x, y), marker, `marker at ${x},${y}`);
    });
  }

  test("a pixel outside the window is refused", () => {
    const held = windowPixels(window);
    for (const [x, y] of [[-1, 0], [0, -1], [160, 0], [0, 120]]) assert.throws(() => held(x, y), /outside 160x120/);
  });

  const unreadable = [
    ["no window of that id", "0x1", /no such window/],
    ["not an id", "0xzz", /bad window id/],
  ];
  for (const [name, id, refusal] of unreadable) {
    test(`a snapshot of ${name} is refused and the reader goes on`, () => {
      assert.throws(() => windowPixels(id), refusal);
      assert.equal(windowPixels(window)(0, 100), marker);
    });
  }
});
