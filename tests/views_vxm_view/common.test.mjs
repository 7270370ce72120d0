// The markup every window of vxm_view imports (ui/common), with the real
// interpreter: the icon components' grids, the programs' theme, the faces
// the font file registers, and the scroll area's rules under real wheel
// steps and held presses.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import {
  Bridge,
  heldClick,
  movePointer,
  pressButton,
  shareFolder,
  until,
  wheel,
  windowPixels,
  windowsOf,
} from "../support/slint/harness.mjs";

const roots = join(dirname(fileURLToPath(import.meta.url)), "roots");

// Glyphs of the starter window's icon table.
const iconApps =
  "M240-160q-33 0-56.5-23.5T160-240q0-33 23.5-56.5T240-320q33 0 56.5 23.5T320-240q0 33-23.5 56.5T240-160Zm240 0q-33 0-56.5-23.5T400-240q0-33 23.5-56.5T480-320q33 0 56.5 23.5T560-240q0 33-23.5 56.5T480-160Zm240 0q-33 0-56.5-23.5T640-240q0-33 23.5-56.5T720-320q33 0 56.5 23.5T800-240q0 33-23.5 56.5T720-160ZM240-400q-33 0-56.5-23.5T160-480q0-33 23.5-56.5T240-560q33 0 56.5 23.5T320-480q0 33-23.5 56.5T240-400Zm240 0q-33 0-56.5-23.5T400-480q0-33 23.5-56.5T480-560q33 0 56.5 23.5T560-480q0 33-23.5 56.5T480-400Zm240 0q-33 0-56.5-23.5T640-480q0-33 23.5-56.5T720-560q33 0 56.5 23.5T800-480q0 33-23.5 56.5T720-400ZM240-640q-33 0-56.5-23.5T160-720q0-33 23.5-56.5T240-800q33 0 56.5 23.5T320-720q0 33-23.5 56.5T240-640Zm240 0q-33 0-56.5-23.5T400-720q0-33 23.5-56.5T480-800q33 0 56.5 23.5T560-720q0 33-23.5 56.5T480-640Zm240 0q-33 0-56.5-23.5T640-720q0-33 23.5-56.5T720-800q33 0 56.5 23.5T800-720q0 33-23.5 56.5T720-640Z";
const iconRocket =
  "m5.65 10.025l1.95.825q.35-.7.725-1.35t.825-1.3l-1.4-.275zM9.2 12.1l2.85 2.825q1.05-.4 2.25-1.225t2.25-1.875q1.75-1.75 2.738-3.887T20.15 4q-1.8-.125-3.95.863T12.3 7.6q-1.05 1.05-1.875 2.25T9.2 12.1m3.875-3.037q0-.838.575-1.413t1.425-.575t1.425.575t.575 1.413t-.575 1.412t-1.425.575t-1.425-.575t-.575-1.412m1.05 9.437l2.1-2.1l-.275-1.4q-.65.45-1.3.812t-1.35.713zM21.95 2.175q.475 3.025-.587 5.888T17.7 13.525L18.2 16q.1.5-.05.975t-.5.825l-4.2 4.2l-2.1-4.925L7.075 12.8L2.15 10.7l4.175-4.2q.35-.35.838-.5t.987-.05l2.475.5q2.6-2.6 5.45-3.675t5.875-.6m-18.025 13.8q.875-.875 2.138-.887t2.137.862t.863 2.138t-.888 2.137q-.625.625-2.087 1.075t-4.038.8q.35-2.575.8-4.038t1.075-2.087m1.425 1.4q-.25.25-.5.913t-.35 1.337q.675-.1 1.338-.337t.912-.488q.3-.3.325-.725T6.8 17.35t-.725-.288t-.725.313";

/** Loads a root from roots/, shows it at (x, y) and waits for its window. */
async function shown(file, root, x, y, width, height) {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(join(roots, file), root, [shareFolder]);
  bridge.send({ op: "geometry", x, y, width, height });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  return { bridge, window };
}

/** Lit (non-black) pixels of a rectangle of the window. */
function litIn(pixel, x0, y0, x1, y1) {
  let lit = 0;
  for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) if (pixel(x, y) !== 0) ++lit;
  return lit;
}

describe("icons", async () => {
  const { bridge, window } = await shown("icons_root.slint", "IconsRoot", 100, 100, 200, 40);
  bridge.send({ op: "set", name: "apps", value: iconApps });
  bridge.send({ op: "set", name: "rocket", value: iconRocket });
  await bridge.sync();

  test("MaterialIcon draws a 960-grid glyph with y up from the bottom", async () => {
    // The middle dot of the top row: units (480, -720) at 30 px lie at (15, 7.5) in the icon.
    await until(() => windowPixels(window)(5 + 15, 5 + 7) === 0xffffff, "top middle dot lit");
    const pixel = windowPixels(window);
    // Every dot centre is lit and the gaps between them are not (dots 160
    // units wide, 80 apart: centres at 7.5, 15 and 22.5 px).
    for (const cy of [7, 15, 22]) {
      for (const cx of [7, 15, 22]) assert.equal(pixel(5 + cx, 5 + cy), 0xffffff, `dot at ${cx},${cy}`);
      for (const gx of [11, 18]) assert.equal(pixel(5 + gx, 5 + cy), 0, `gap at ${gx},${cy}`);
    }
    // A sixth of the box stays empty on every side.
    assert.equal(litIn(pixel, 5, 5, 35, 9), 0, "top margin");
    assert.equal(litIn(pixel, 5, 31, 35, 35), 0, "bottom margin");
  });

  test("Icon24 draws a 24-grid glyph inside its box; MaterialIcon shows nothing of it", () => {
    const pixel = windowPixels(window);
    assert.ok(litIn(pixel, 45, 5, 75, 35) > 60, "the rocket through Icon24");
    assert.equal(litIn(pixel, 85, 5, 115, 35), 0, "the rocket through MaterialIcon");
  });

  test("an empty path draws nothing", () => {
    assert.equal(litIn(windowPixels(window), 125, 5, 155, 35), 0);
  });

  test("the default colour is amber and a new colour redraws the glyph", async () => {
    assert.equal(windowPixels(window)(165 + 15, 5 + 15), 0xffb95f);
    bridge.send({ op: "set", name: "tint", value: "#00ff00" });
    await until(() => windowPixels(window)(5 + 15, 5 + 15) === 0x00ff00, "tinted green");
    assert.equal(windowPixels(window)(165 + 15, 5 + 15), 0xffb95f, "the untinted icon keeps its colour");
  });
});

describe("theme", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  const ready = await bridge.load(join(roots, "theme_root.slint"), "ThemeRoot", [shareFolder]);
  // name, dark-plugin true, dark-plugin false (the interpreter writes an
  // opaque colour without its alpha)
  const colours = [
    ["background", "#202024", "#091421"],
    ["button-translucent", "#3a3a40cc", "#334155cc"],
    ["button", "#3a3a40", "#334155"],
    ["shade-translucent", "#2a2a30cc", "#1e293bcc"],
    ["button-hover-translucent", "#48484ecc", "#475569cc"],
    ["button-hover", "#48484e", "#475569"],
    ["list-background-translucent", "#343438f2", "#212b39f2"],
    ["card", "#242428", "#0a1628"],
    ["divider", "#404046", "#293445"],
    ["bar", "#323238", "#1e293b"],
    ["surface", "#2a2a2e", "#16202e"],
    ["list-background", "#343438", "#212b39"],
    ["item-hover", "#3e3e44", "#2b3544"],
    ["field", "#1a1a1e", "#050f1c"],
  ];

  test("ManageTheme has the fifteen members and no others", () => {
    const names = ready.globals.ManageTheme.properties.map((p) => p.name).sort();
    assert.deepEqual(names, [...colours.map(([name]) => name), "dark-plugin"].sort());
    assert.deepEqual(ready.globals.ManageTheme.callbacks, []);
  });

  for (const [dark, column] of [[false, 2], [true, 1]]) {
    test(`every colour follows dark-plugin ${dark}`, async () => {
      bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: dark });
      await bridge.sync();
      for (const row of colours)
        assert.equal(String(await bridge.get(row[0], "ManageTheme")).toLowerCase(), row[column], row[0]);
    });
  }

  test("the fixed palette is no part of a root's interface", () => {
    assert.deepEqual(Object.keys(ready.globals), ["ManageTheme"]);
  });
});

describe("fonts", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(join(roots, "fonts_root.slint"), "FontsRoot", [shareFolder]);

  async function widths(family, weight) {
    bridge.send({ op: "set", name: "family", value: family });
    bridge.send({ op: "set", name: "weight", value: weight });
    return { face: await bridge.get("sample-width"), fallback: await bridge.get("fallback-width") };
  }

  test("Space Grotesk, which only the font file brings, is drawn at its five weights", async () => {
    const measured = [];
    for (const weight of [300, 400, 500, 600, 700]) {
      const { face, fallback } = await widths("Space Grotesk", weight);
      assert.notEqual(face, fallback, `weight ${weight} fell back`);
      measured.push(face);
    }
    assert.ok(measured.at(-1) > measured[0], `bold ${measured.at(-1)} not wider than light ${measured[0]}`);
  });

  test("the registered faces come before the system's: Inter has no lighter face than 400 here", async () => {
    // The system's Inter has 200 and 300 faces; the font file registers
    // only 400 to 700, which the windows name.
    assert.equal((await widths("Inter", 200)).face, (await widths("Inter", 400)).face);
  });

  test("titles name Space Grotesk", async () => {
    assert.equal(await bridge.get("title-family"), "Space Grotesk");
  });
});

describe("scroll area", async () => {
  // The window at (400, 100); the area 300 x viewport at its top left, its
  // track 6 px wide 4 px from the right edge, 8 px in from top and bottom.
  const left = 400;
  const top = 100;
  const { bridge } = await shown("scroll_root.slint", "ScrollRoot", left, top, 300, 300);
  const trackX = left + 300 - 4 - 3;
  const value = (name) => bridge.get(name);
  const set = async (name, v) => {
    bridge.send({ op: "set", name, value: v });
    await bridge.sync();
  };
  async function reset(viewport, content, scroll = 0) {
    await set("viewport", viewport);
    await set("content", content);
    await set("scroll-y", scroll);
  }

  test("a wheel step moves 50 px whatever the delta, and stops at either end", async () => {
    await reset(200, 1000);
    await wheel(left + 100, top + 100, false);
    const moved = await until(async () => {
      const y = await value("content-y");
      return y < 0 ? y : null;
    }, "content moved up");
    assert.equal(Math.abs(moved % 50), 0, `offset ${moved}`);
    await set("scroll-y", -780);
    await wheel(left + 100, top + 100, false);
    await until(async () => (await value("content-y")) === -800, "clamped at -max-scroll (800)");
    await set("scroll-y", -30);
    await wheel(left + 100, top + 100, true);
    await until(async () => (await value("content-y")) === 0, "clamped at 0");
  });

  test("content no taller than the viewport never moves and shows no scrollbar", async () => {
    await reset(200, 200);
    assert.equal(await value("needs-scroll"), false);
    await wheel(left + 100, top + 100, false);
    await bridge.sync();
    assert.equal(await value("content-y"), 0);
    assert.equal(await value("max-scroll"), 0);
  });

  test("content that shrinks snaps the offset back into range", async () => {
    await reset(200, 1000, -700);
    assert.equal(await value("content-y"), -700);
    await set("content", 400); // max-scroll 200
    assert.equal(await value("content-y"), -200);
    await set("content", 150);
    assert.equal(await value("content-y"), 0);
  });

  test("a press above or below the thumb pages by 0.8 of the viewport", async () => {
    await reset(200, 1000);
    // Thumb 36.8 px at the track's top: a press low on the track pages down.
    await heldClick(trackX, top + 8 + 150);
    await until(async () => (await value("content-y")) === -160, "paged down by 160");
    await heldClick(trackX, top + 8 + 150);
    await until(async () => (await value("content-y")) === -320, "paged down again");
    // Above the thumb now: back up.
    await heldClick(trackX, top + 8 + 2);
    await until(async () => (await value("content-y")) === -160, "paged up by 160");
  });

  test("dragging the thumb moves the content with it, clamped past the end", async () => {
    await reset(200, 1000);
    const thumbHeight = await value("thumb-height");
    assert.ok(Math.abs(thumbHeight - 36.8) < 0.01, `thumb ${thumbHeight}`);
    movePointer(trackX, top + 8 + 10);
    pressButton(1, true);
    // Half the free travel (184 - 36.8) moves the content by half of 800.
    movePointer(trackX, top + 8 + 10 + 73.6);
    try {
      await until(async () => Math.abs((await value("content-y")) + 400) < 6, "half way");
      movePointer(trackX, top + 290);
      await until(async () => (await value("content-y")) === -800, "at the end");
    } finally {
      pressButton(1, false);
    }
  });

  test("with no free travel for the thumb a drag does nothing", async () => {
    // Viewport 40: track 24 px, thumb at least 30 px, so the thumb overhangs
    // the track by 6 px; half way down (offset -480 of 960) it covers all of it.
    await reset(40, 1000, -480);
    assert.equal(await value("thumb-height"), 30);
    movePointer(trackX, top + 8 + 10);
    pressButton(1, true);
    try {
      // Upwards: a rule applied with the negative travel would send the
      // content to its end.
      movePointer(trackX, top + 8 + 4);
      movePointer(trackX, top + 8 + 2);
      await bridge.sync();
      assert.equal(await value("content-y"), -480);
    } finally {
      pressButton(1, false);
    }
  });
});
