// The starter window's markup in the interpreter under Xvfb: pages and
// navigation, host mode, the alerts panel, the create-workspace flags, the
// delete confirmation, the session grid and its scrolling, the hints and
// the wordmark. Windows are 1024 x 700 (pages) or 1200 x 1000 (the
// workspace-setup page with its session rows in view) at the screen's top
// left; the pointer rests outside them between gestures.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import {
  Bridge,
  heldClick,
  movePointer,
  pressButton,
  settledReading,
  shareFolder,
  type,
  until,
  windowPixels,
  windowsOf,
} from "../support/slint/harness.mjs";

const file = join(shareFolder, "vxm_view", "starter", "starter_app.slint");
const windowBackground = 0x050f1c;
const xdotool = (...args) => execFileSync("xdotool", args.map(String));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A shown StarterApp of this size after `sets`, with its X window; the
 *  caller closes its bridge. */
async function starter(width, height, sets = []) {
  const bridge = new Bridge();
  await bridge.load(file, "StarterApp", [shareFolder]);
  for (const command of sets) bridge.send(command);
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");
  // The interpreter sizes a shown window; a size given before the first
  // frame is lost.
  await until(() => windowPixels(window)(5, 5) !== 0, "first frame");
  bridge.send({ op: "geometry", x: 0, y: 0, width, height });
  await until(() => {
    try {
      windowPixels(window)(width - 1, height - 1);
      return true;
    } catch {
      return false;
    }
  }, "window resized");
  restPointer();
  // The window takes its size before its page is laid out again for it: a
  // grid of points over the window is read until a redraw leaves it alone.
  await settledReading(bridge, () => {
    const p = windowPixels(window);
    const points = [];
    for (let row = 0; row < 8; ++row)
      for (let column = 0; column < 8; ++column)
        points.push(p(Math.floor(((column + 0.5) * width) / 8), Math.floor(((row + 0.5) * height) / 8)));
    return points;
  }, { what: "the page drawn at its size" });
  return { bridge, window, pixel: () => windowPixels(window) };
}

function restPointer() {
  movePointer(1279, 1023);
}

/** Callbacks the window raised since event index `from`. */
function callbacks(bridge, from = 0) {
  return bridge.events.slice(from).filter((e) => e.ev === "callback");
}

const sessions = (count) =>
  Array.from({ length: count }, (_, i) => ({
    name: `Session ${i + 1}`,
    path: `/home/user/sessions/s${i + 1}.joxp`,
    last_modified: `2026-12-0${i + 1} 10:00:00`,
  }));

function setSessions(bridge, count) {
  bridge.send({ op: "model", name: "recent-sessions", rows: sessions(count), struct: "SessionEntry" });
  bridge.send({ op: "set", name: "recent-session-count", value: count });
}

describe("pages and navigation", () => {
  let bridge, pixel;
  after(() => bridge.close());
  before(async () => ({ bridge, pixel } = await starter(1024, 700)));
  // Probes: inside the first card of either page, and where the
  // applications page has the gap between its rows but the getting-started
  // page the text area of its first card.
  const probe = () => {
    const p = pixel();
    return { card: p(300, 200), gap: p(300, 338), header: p(600, 20), nav: p(100, 400), footer: p(500, 690) };
  };
  const selectionBar = (entryY) => pixel()(20, entryY) === 0x5de6ff;
  const applicationsY = 211;
  const gettingStartedY = 265;

  test("a fresh window shows the applications page with APPLICATIONS highlighted", async () => {
    // A frame read as soon as the cards show may not hold the whole page yet.
    await until(() => probe().card !== windowBackground && probe().gap === windowBackground, "cards drawn");
    assert.equal(probe().gap, windowBackground);
    assert.ok(selectionBar(applicationsY));
    assert.ok(!selectionBar(gettingStartedY));
  });

  const pages = [
    ["applications", (p) => p.card !== windowBackground && p.gap === windowBackground],
    ["getting-started", (p) => p.card !== windowBackground && p.gap === 0x16202e],
    ["workspace-setup", (p) => p.header === 0x091421 && p.nav !== 0x0b1524 && p.footer === 0x1e293b],
    ["", (p) => p.card === windowBackground && p.gap === windowBackground && p.nav === 0x0b1524],
    ["x", (p) => p.card === windowBackground && p.gap === windowBackground && p.nav === 0x0b1524],
  ];
  for (const [view, shows] of pages) {
    test(`active-view "${view}" shows its page and leaves the highlight alone`, async () => {
      bridge.send({ op: "set", name: "active-view", value: view });
      await until(() => shows(probe()), `page for "${view}"`);
      if (view !== "workspace-setup") {
        assert.ok(selectionBar(applicationsY), "highlight still on APPLICATIONS");
        assert.ok(!selectionBar(gettingStartedY));
      }
    });
  }

  test("a click on GETTING STARTED moves the highlight and the page, then raises nav-clicked", async () => {
    bridge.send({ op: "set", name: "active-view", value: "applications" });
    await until(() => probe().gap === windowBackground, "applications page");
    const from = bridge.events.length;
    await heldClick(140, gettingStartedY);
    restPointer();
    const { index } = await bridge.next((e) => e.ev === "callback" && e.name === "nav-clicked", "nav-clicked", from);
    assert.deepEqual(bridge.events[index].args, ["getting-started"]);
    const changed = bridge.events.findIndex((e, i) => i >= from && e.ev === "changed" && e.name === "active-view");
    assert.ok(changed >= 0 && changed < index, "active-view reached the program before the callback");
    await until(() => selectionBar(gettingStartedY) && !selectionBar(applicationsY), "highlight moved");
    await until(() => probe().gap === 0x16202e, "getting-started page");
  });
});

describe("getting-started cards", () => {
  let bridge;
  after(() => bridge.close());
  before(async () => ({ bridge } = await starter(1024, 700, [{ op: "set", name: "active-view", value: "getting-started" }])));
  const links = ["https://faq.example/", "https://v.example/1", "https://v.example/2", "https://v.example/3",
    "https://v.example/4", "https://v.example/5"];
  // Cards 216 x 227 from (296, 174), 240 and 251 px apart.
  const centre = (index) => [296 + 240 * (index % 3) + 108, 174 + 251 * Math.floor(index / 3) + 113];

  for (const index of [0, 4]) {
    test(`card ${index + 1} raises open-link with its link, and nothing else`, async () => {
      bridge.send({ op: "model", name: "getting-started-links", rows: links });
      await bridge.sync();
      const from = bridge.events.length;
      await heldClick(...centre(index));
      restPointer();
      await until(() => callbacks(bridge, from).length > 0, "a callback");
      await sleep(200);
      assert.deepEqual(callbacks(bridge, from), [{ ev: "callback", name: "open-link", args: [links[index]] }]);
    });
  }
});

describe("host mode", () => {
  let bridge, pixel;
  after(() => bridge.close());
  before(async () => ({ bridge, pixel } = await starter(1024, 700, [{ op: "set", name: "workspace-name", value: "Kept" }])));
  // Lit columns of the BACK/CLOSE label, in the button at (16..116, 654..690).
  const labelWidth = () => {
    const p = pixel();
    const columns = [];
    for (let x = 50; x < 116; ++x)
      for (let y = 660; y < 685; ++y)
        if (p(x, y) === 0xf1f5f9) {
          columns.push(x);
          break;
        }
    return columns.length ? columns.at(-1) - columns[0] : 0;
  };

  test("hides the header and the navigation; the content starts at the top left", async () => {
    await until(() => pixel()(100, 400) === 0x0b1524, "navigation drawn");
    bridge.send({ op: "set", name: "host-mode", value: true });
    await until(() => pixel()(100, 400) !== 0x0b1524 && pixel()(600, 20) === windowBackground, "frame hidden");
  });

  test("the back button reads CLOSE instead of BACK", async () => {
    bridge.send({ op: "set", name: "host-mode", value: false });
    bridge.send({ op: "set", name: "active-view", value: "workspace-setup" });
    const back = await until(() => labelWidth(), "BACK drawn");
    bridge.send({ op: "set", name: "host-mode", value: true });
    await until(() => labelWidth() > back + 4, "CLOSE is wider than BACK");
  });

  test("CLOSE resets the page and the name before raising close-requested", async () => {
    const from = bridge.events.length;
    await heldClick(66, 672);
    restPointer();
    const { index } = await bridge.next((e) => e.ev === "callback" && e.name === "close-requested", "close", from);
    const before = bridge.events.slice(from, index);
    assert.ok(before.some((e) => e.ev === "changed" && e.name === "active-view" && e.value === "applications"));
    assert.ok(before.some((e) => e.ev === "changed" && e.name === "workspace-name" && e.value === "Untitled"));
    assert.equal(callbacks(bridge, from).length, 1);
  });
});

describe("alerts panel", () => {
  let bridge, pixel;
  after(() => bridge.close());
  before(async () => ({ bridge, pixel } = await starter(1024, 700)));
  const panelX = 1024 - 548;
  const count = (colour, y0, y1) => {
    const p = pixel();
    let n = 0;
    for (let y = y0; y < y1; ++y) for (let x = panelX + 16; x < panelX + 504; ++x) if (p(x, y) === colour) ++n;
    return n;
  };
  // Card rows of the list: 128..212 and 228..312.
  const first = () => ({ card: pixel()(panelX + 300, 140), cyan: count(0x5de6ff, 128, 212), grey: count(0xc5c6cc, 128, 212) });

  test("with no alert the panel lists only the no-warnings notice", async () => {
    await heldClick(1024 - 48, 24);
    restPointer();
    await until(() => first().card === 0x121c2a, "panel open");
    assert.ok(first().grey > 10, "the notice's grey icon");
    // The panel ends at 52 + 192: below its one card lies its own ground.
    assert.equal(pixel()(panelX + 300, 236), windowBackground, "one card only");
  });

  test("both alerts replace the notice, new version first", async () => {
    bridge.send({ op: "set", name: "new-version", value: "5.0.1" });
    bridge.send({ op: "set", name: "firmware-alert-text", value: "Unit 1234 runs 19.0.5973" });
    bridge.send({ op: "set", name: "update-alert-visible", value: true });
    bridge.send({ op: "set", name: "firmware-alert-visible", value: true });
    await until(() => pixel()(panelX + 300, 250) === 0x121c2a, "second card");
    assert.ok(first().cyan > 10, "the new-version card's cyan icon first");
    assert.equal(first().grey, 0, "no notice");
  });

  test("both off again brings the notice back", async () => {
    bridge.send({ op: "set", name: "update-alert-visible", value: false });
    bridge.send({ op: "set", name: "firmware-alert-visible", value: false });
    await until(() => pixel()(panelX + 300, 250) !== 0x121c2a, "one card left");
    await until(() => first().grey > 10, "the notice");
  });

  test("an alert button raises its action and closes the panel", async () => {
    bridge.send({ op: "set", name: "firmware-alert-visible", value: true });
    await until(() => count(0xffb95f, 128, 212) > 10, "firmware card");
    const from = bridge.events.length;
    await heldClick(panelX + 16 + 488 - 20 - 41, 170); // UPGRADE, 82 px at the card's right
    restPointer();
    const { event } = await bridge.next((e) => e.ev === "callback" && e.name === "alert-action", "alert-action", from);
    assert.deepEqual(event.args, ["firmware", "upgrade"]);
    await until(() => pixel()(panelX + 300, 140) !== 0x121c2a, "panel closed");
  });
});

describe("create workspace", () => {
  // Positions at 1200 x 1000 without the MIRROR card (panel 452 px high, 356
  // with AUTO ADD UNITS off, which moves CREATE WORKSPACE up by 96).
  const at = { addSwitch: [862, 279], connectSwitch: [862, 375], byDefault: [844, 324] };
  const name = (addOn) => [600, addOn ? 449 : 353];
  const create = (addOn) => [600, addOn ? 523 : 427];
  const cases = [
    { name: "defaults", clicks: [], addOn: true, flags: [false, true, true] },
    { name: "DEFAULT mode", clicks: ["byDefault"], addOn: true, flags: [true, true, true] },
    { name: "AUTO CONNECT UNITS off", clicks: ["connectSwitch"], addOn: true, flags: [false, true, false] },
    { name: "AUTO ADD UNITS off passes the hidden options", clicks: ["byDefault", "addSwitch"], addOn: false, flags: [true, false, true] },
  ];
  for (const c of cases) {
    test(`${c.name}: flags are DEFAULT, AUTO ADD, AUTO CONNECT; the name returns to Untitled`, async () => {
      const { bridge, window } = await starter(1200, 1000, [{ op: "set", name: "active-view", value: "workspace-setup" }]);
      after(() => bridge.close());
      await until(() => windowPixels(window)(600, 960) === 0x1e293b, "page drawn");
      for (const click of c.clicks) {
        await heldClick(...at[click]);
        await sleep(250); // the switch animations settle before the next click
      }
      await heldClick(...name(c.addOn));
      xdotool("windowfocus", "--sync", window, "key", "ctrl+a");
      type(window, "Live Set");
      const from = bridge.events.length;
      await heldClick(...create(c.addOn));
      await heldClick(...create(c.addOn));
      restPointer();
      await until(() => callbacks(bridge, from).length >= 2, "two creates");
      const raised = callbacks(bridge, from);
      assert.equal(raised.length, 2);
      for (const event of raised) assert.equal(event.name, "create-workspace");
      assert.deepEqual(raised[0].args, ["Live Set", ...c.flags]);
      assert.deepEqual(raised[1].args, ["Untitled", ...c.flags]);
    });
  }
});

describe("recent sessions", () => {
  let bridge, window, pixel;
  after(() => bridge.close());
  before(async () => ({ bridge, window, pixel } = await starter(1200, 1000, [{ op: "set", name: "active-view", value: "workspace-setup" }])));
  // Row i: x 50 + 556 (i mod 2), y 672 + 76 floor(i / 2), 544 x 64.
  const rowAt = (i) => [50 + 556 * (i % 2), 672 + 76 * Math.floor(i / 2)];
  const rowShown = (i) => {
    const [x, y] = rowAt(i);
    return pixel()(x + 3, y + 32) !== windowBackground;
  };

  for (const [count, shown] of [[1, [0]], [2, [0, 1]], [5, [0, 1, 2, 3, 4]]]) {
    test(`${count} rows fill the grid left to right`, async () => {
      setSessions(bridge, count);
      await until(() => shown.every(rowShown), "rows drawn");
      for (let i = 0; i < 6; ++i) assert.equal(rowShown(i), shown.includes(i), `row ${i}`);
    });
  }

  test("the first row's accent is cyan, the others grey", () => {
    const accent = (i) => pixel()(rowAt(i)[0] + 19, rowAt(i)[1] + 32);
    assert.notEqual(accent(0), accent(1));
    assert.equal(accent(1), accent(2));
  });

  test("the scroll offset is clamped when the list shrinks", async () => {
    setSessions(bridge, 40); // 20 row pairs: far taller than the viewport
    await bridge.sync();
    movePointer(600, 500);
    for (let i = 0; i < 8; ++i) {
      pressButton(5, true);
      pressButton(5, false);
    }
    restPointer();
    // Scrolled: the panel's top left no longer at its place.
    await until(() => windowPixels(window)(600, 150) !== 0x16202e, "the panel moved up");
    setSessions(bridge, 1);
    // One row: the content fits, so the panel is back at its top.
    await until(() => pixel()(600, 150) === 0x16202e && rowShown(0), "back at offset 0");
  });

  test("delete: CANCEL raises nothing, DELETE raises the row's path once", async () => {
    setSessions(bridge, 2);
    await until(() => rowShown(1), "two rows");
    // The backdrop dims the page around the box: a point of the HOST card.
    const undimmed = pixel()(230, 300);
    const open = () => pixel()(600, 500) === 0x16202e && pixel()(230, 300) !== undimmed;
    const from = bridge.events.length;
    const deleteButton = (i) => [rowAt(i)[0] + 544 - 16 - 16, rowAt(i)[1] + 32];
    await heldClick(...deleteButton(1));
    await until(open, "dialog box shown");
    // The box lies at (390..810, 430..570); its buttons end 24 px in from
    // its right and bottom edges: CANCEL (574..674), DELETE (686..786).
    await heldClick(624, 528); // CANCEL
    restPointer();
    await until(() => pixel()(230, 300) === undimmed, "dialog closed");
    assert.equal(callbacks(bridge, from).length, 0);
    await heldClick(...deleteButton(1));
    await until(open, "dialog shown again");
    await heldClick(736, 528); // DELETE
    restPointer();
    await until(() => callbacks(bridge, from).length === 1, "delete raised");
    assert.deepEqual(callbacks(bridge, from)[0], {
      ev: "callback",
      name: "delete-recent-session",
      args: ["/home/user/sessions/s2.joxp"],
    });
    await sleep(200);
    assert.equal(callbacks(bridge, from).length, 1, "raised once");
  });

  test("an option's hint opens to the left of its help icon", async () => {
    // The AUTO ADD UNITS help icon: from the empty card right of it, its
    // right edge on the row's centre line; the ring spans 1.3..14.7 of its 16 px.
    const y = 279;
    const p = pixel();
    let iconLeft = -1;
    for (let x = 540; x > 480 && iconLeft < 0; --x) if (p(x, y) !== p(540, y)) iconLeft = x - 14;
    assert.ok(iconLeft > 0, "help icon found");
    movePointer(iconLeft + 8, y);
    try {
      await until(() => pixel()(iconLeft - 160, y + 8) === 0x212b39 || pixel()(iconLeft - 160, y + 12) === 0x212b39, "hint shown");
      const q = pixel();
      // Its right border 8 px left of the icon, and nothing of it right of that.
      let right = -1;
      for (let x = iconLeft - 4; x > iconLeft - 20 && right < 0; --x) if (q(x, y + 10) === 0x44474c) right = x;
      assert.ok(Math.abs(right - (iconLeft - 9)) <= 2, `right border at ${right}, icon at ${iconLeft}`);
      assert.notEqual(q(iconLeft - 300, y + 10), p(iconLeft - 300, y + 10), "300 px wide");
    } finally {
      restPointer();
    }
    await until(() => pixel()(iconLeft - 160, y + 10) !== 0x212b39, "hint gone");
  });
});

describe("wordmark", () => {
  let bridge, pixel;
  after(() => bridge.close());
  before(async () => ({ bridge, pixel } = await starter(1024, 700)));
  test("the header draws the brand wordmark in white, 150.75 px from x 28", async () => {
    const lit = await until(() => {
      const p = pixel();
      const columns = [];
      for (let x = 0; x < 300; ++x)
        for (let y = 15; y < 33; ++y)
          if (p(x, y) === 0xffffff) {
            columns.push(x);
            break;
          }
      return columns.length > 20 ? columns : null;
    }, "wordmark drawn");
    assert.ok(lit[0] >= 28 && lit[0] <= 34, `first column ${lit[0]}`);
    assert.ok(lit.at(-1) >= 170 && lit.at(-1) <= 179, `last column ${lit.at(-1)}`);
  });
});
