// Typing and the wheel as the harness makes them reach a window.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { Bridge, heldClick, type, until, wheel, windowPixels, windowsOf } from "../support/slint/harness.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "roots", "input_root.slint");

describe("input", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(root, "InputRoot");
  bridge.send({ op: "geometry", x: 300, y: 300, width: 200, height: 120 });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  // Input before the first frame is lost: wait until the field is drawn.
  await until(() => windowPixels(window)(100, 20) !== 0, "the field drawn");

  test("typing reaches a field after the window got the focus", async () => {
    await heldClick(350, 320); // into the field
    type(window, "abc");
    await bridge.next((e) => e.ev === "changed" && e.name === "typed" && e.value === "abc", "typed text");
  });

  const steps = [
    ["up", true, "wheel-up"],
    ["down", false, "wheel-down"],
  ];
  for (const [name, up, property] of steps) {
    // A step (a press and a release of its button) may arrive as more than
    // one scroll event; its direction is what counts.
    test(`a wheel step ${name} scrolls ${name} only`, async () => {
      const other = up ? "wheel-down" : "wheel-up";
      const before = await bridge.get(property);
      const otherBefore = await bridge.get(other);
      await wheel(400, 390, up);
      await until(async () => (await bridge.get(property)) > before, `${property} counted`);
      assert.equal(await bridge.get(other), otherBefore);
    });
  }
});
