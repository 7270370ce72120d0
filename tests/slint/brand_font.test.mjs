// Our brand font as the windows load it: markup imports it from the share
// folder's fonts, and its wordmark (U+E000) is drawn 8.375 em wide.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";

import { Bridge, shareFolder, until, windowPixels, windowsOf } from "../support/slint/harness.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "roots", "brand_root.slint");

test("the wordmark is drawn in white, 150.75 px wide at 18 px", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(root, "BrandRoot", [shareFolder]);
  bridge.send({ op: "geometry", x: 50, y: 50, width: 200, height: 40 });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  // Columns with a lit pixel, across the text's rows.
  const lit = await until(() => {
    const pixel = windowPixels(window);
    const columns = [];
    for (let x = 0; x < 200; ++x) {
      for (let y = 10; y < 28; ++y) {
        if ((pixel(x, y) & 0xff) > 0x80) {
          columns.push(x);
          break;
        }
      }
    }
    return columns.length > 0 ? columns : null;
  }, "the wordmark drawn");
  // The first letter starts 0.173 em in, the last ends 0.173 em before
  // the advance (10 + 150.75 px).
  assert.ok(lit[0] >= 12 && lit[0] <= 14, `first lit column ${lit[0]}`);
  assert.ok(lit.at(-1) >= 155 && lit.at(-1) <= 158, `last lit column ${lit.at(-1)}`);
  // Eight letters: the lit columns fall into eight runs and more.
  const runs = lit.filter((x, i) => i === 0 || lit[i - 1] !== x - 1).length;
  assert.ok(runs >= 8, `${runs} runs of lit columns`);
});
