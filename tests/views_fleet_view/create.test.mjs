// The manage window's create-new-workspace page in the interpreter under
// Xvfb: what it opens with, what CREATE WORKSPACE and START SESSION send,
// the ways out, the MIRROR card and caption, the hints on the help icons,
// and the embedded panel and the card in both looks, read from pixels.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import {
  Bridge, heldClick, movePointer, settledReading, shareFolder, type, until, windowPixels, windowsOf,
} from "../support/slint/harness.mjs";

const width = 1200;
const height = 800;
// The card is 1010 wide in a window this wide, centred.
const cardLeft = (width - 1010) / 2;
// A column inside the card but left of the panel (which starts 32 in).
const edgeX = cardLeft + 25;
const centreX = width / 2;
// Columns through the footer right of BACK, and through the HOST card.
const footerX = cardLeft + 300;
const hostX = centreX + 200;

const light = { card: 0x0a1628, footer: 0x1e293b, divider: 0x293445, surface: 0x16202e, raised: 0x2b3544,
  field: 0x050f1c, hint: 0x212b39, header: 0x091421 };
const dark = { card: 0x242428, footer: 0x323238, divider: 0x404046, surface: 0x2a2a2e, raised: 0x3e3e44,
  field: 0x1a1a1e, hint: 0x343438, header: 0x202024 };
const amber = 0xffb95f;
const cyan = 0x5de6ff;

const red = (p) => p >> 16;
const green = (p) => (p >> 8) & 0xff;
const blue = (p) => p & 0xff;
// The help icons are the only amber-ish things left of the switches.
const amberish = (p) => red(p) > 120 && red(p) > blue(p) + 50 && green(p) > blue(p) + 10;

/** Runs of rows in column x whose pixel satisfies `match`, from y0 to y1. */
function runsDown(pixel, x, y0, y1, match) {
  const runs = [];
  let start = -1;
  for (let y = y0; y <= y1; y += 1) {
    const inside = y < y1 && match(pixel(x, y));
    if (inside && start < 0) start = y;
    if (!inside && start >= 0) {
      runs.push({ from: start, to: y - 1, centre: Math.round((start + y - 1) / 2) });
      start = -1;
    }
  }
  return runs;
}

/**
 * Where the page's parts are, from the pixels of the open page: the card's
 * top, the footer band, the panel's HOST card with its left and right
 * edges, the name field and the CREATE WORKSPACE button, and the three help
 * icons. Column `hostX` crosses the HOST card with or without the MIRROR card.
 */
function layoutOf(pixel, look = light) {
  const card = runsDown(pixel, edgeX, 0, height, (p) => p === look.card)[0];
  const footer = runsDown(pixel, footerX, 0, height, (p) => p === look.footer).find((r) => r.to - r.from >= 50);
  const host = runsDown(pixel, hostX, card.from, footer.from, (p) => p === look.surface)[0];
  // The name field is the first raised band under hostX; the button shares
  // its left edge, where its label does not reach.
  const isRaised = (p) => p === look.raised;
  const field = runsDown(pixel, hostX, host.from, footer.from, isRaised).find((r) => r.to - r.from >= 30);
  let fieldLeft = hostX;
  while (field && isRaised(pixel(fieldLeft - 1, field.centre))) fieldLeft -= 1;
  // CREATE WORKSPACE keeps the starter's fixed colour in both looks.
  const raised = runsDown(pixel, fieldLeft + 5, host.from, footer.from, (p) => isRaised(p) || p === light.raised)
    .filter((r) => r.to - r.from >= 30);
  let left = hostX;
  while (pixel(left - 1, host.from + 10) === look.surface) left -= 1;
  let right = hostX;
  while (pixel(right + 1, host.from + 10) === look.surface) right += 1;
  host.left = left;
  host.right = right;
  const icons = [];
  for (let y = host.from; y < footer.from; y += 1) {
    for (let x = left + 20; x < left + 0.6 * (right - left); x += 1) {
      if (!amberish(pixel(x, y))) continue;
      const last = icons.at(-1);
      if (last && y - last.to <= 3) {
        last.to = y;
        last.xs.push(x);
      } else {
        icons.push({ from: y, to: y, xs: [x] });
      }
    }
  }
  const help = icons.map((i) => ({
    x: Math.round((Math.min(...i.xs) + Math.max(...i.xs)) / 2), y: Math.round((i.from + i.to) / 2),
  }));
  return { cardTop: card.from, footer, host, name: raised[0], create: raised[1], help };
}

/** The amber knob of the switch in row y: the centre of its amber run. */
function knobIn(pixel, at, y) {
  const xs = [];
  for (let x = Math.round(at.host.left + 0.6 * (at.host.right - at.host.left)); x < at.host.right; x += 1)
    if (pixel(x, y) === amber) xs.push(x);
  return xs.length ? { x: Math.round((Math.min(...xs) + Math.max(...xs)) / 2), y } : null;
}

/** The right end of the cyan DOWNLOAD segment in row y. */
function downloadEnd(pixel, at, y) {
  let end = -1;
  for (let x = at.host.left + 20; x < at.host.right; x += 1) if (pixel(x, y) === cyan) end = x;
  return end;
}

describe("create-new-workspace page", async () => {
  const bridge = new Bridge();
  after(() => bridge.close());
  await bridge.load(join(shareFolder, "fleet_view", "manage_app.slint"), "ManageApp", [shareFolder]);
  bridge.send({ op: "geometry", x: 0, y: 0, width, height });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");

  const set = async (values) => {
    for (const [name, value] of Object.entries(values)) bridge.send({ op: "set", name, value });
    await bridge.sync();
  };
  const setDark = async (on) => {
    bridge.send({ op: "set-global", global: "ManageTheme", name: "dark-plugin", value: on });
    await bridge.sync();
  };
  /** What NEW does through the view: the defaults, then the flag. */
  const open = async (extra = {}) => {
    await set({ "new-workspace-name": "Untitled", "create-form-flag-c": true, "create-form-flag-a": true,
      "create-form-flag-b": true, ...extra });
    // A test that failed may have left it open.
    await set({ "create-form-flag-d": false });
    await set({ "create-form-flag-d": true });
  };
  /** The page's layout once it is drawn, its fades are over and it is `wanted`. */
  const layout = async (look = light, icons = 3, wanted = { what: "the page laid out", accept: () => true }) =>
    settledReading(bridge, () => layoutOf(windowPixels(window), look), {
      accept: (found) => found.help.length === icons && found.name && found.create && wanted.accept(found),
      what: wanted.what,
    });
  const eventsSince = (from) => bridge.events.slice(from).filter((e) => e.ev === "callback" || e.ev === "changed");
  const raisedSince = (from) => eventsSince(from).filter((e) => e.ev === "callback");
  const pixelAt = (x, y) => windowPixels(window)(x, y);
  const away = () => movePointer(1, 1);
  /** Clicks and waits for a callback; returns the events since the click. */
  const clickFor = async (x, y, what) => {
    const from = bridge.events.length;
    await heldClick(x, y);
    await bridge.next((e) => e.ev === "callback", what, from);
    await bridge.sync();
    away();
    return eventsSince(from);
  };
  const closed = async () => {
    assert.equal(await bridge.get("create-form-flag-d"), false);
    await until(() => pixelAt(edgeX, height / 2) !== light.card && pixelAt(edgeX, height / 2) !== dark.card,
      "the card gone");
  };

  test("it opens with Untitled, DOWNLOAD and both switches on, whatever the last opening left", async () => {
    await open();
    let at = await layout();
    // Change everything the form holds, then leave by BACK.
    await heldClick(downloadEnd(windowPixels(window), at, at.help[1].y) + 40, at.help[1].y);
    await heldClick(knobIn(windowPixels(window), at, at.help[2].y).x, at.help[2].y);
    await until(async () => (await bridge.get("create-form-flag-b")) === false, "auto-connect off");
    assert.equal(await bridge.get("create-form-flag-c"), false, "DEFAULT chosen");
    await clickFor(cardLeft + 16 + 50, at.footer.from + 28, "BACK");
    assert.equal(await bridge.get("create-form-flag-b"), false, "BACK keeps the form in the root");

    await open();
    at = await layout();
    const pixel = windowPixels(window);
    assert.ok(downloadEnd(pixel, at, at.help[1].y) > centreX, "DOWNLOAD selected");
    for (const row of [0, 2]) assert.ok(knobIn(pixel, at, at.help[row].y), `switch ${row} on`);
    assert.equal(await bridge.get("new-workspace-name"), "Untitled");
    await clickFor(cardLeft + 16 + 50, at.footer.from + 28, "BACK");
  });

  const creates = [
    { name: "a typed name with the defaults", typed: "Mix 7", steps: [], args: ["Mix 7", true, true, true] },
    { name: "DEFAULT and auto-connect off", steps: ["default", "auto-connect"], args: ["Untitled", false, true, false] },
    { name: "auto-add off sends what the hidden rows hold", steps: ["auto-add"], args: ["Untitled", true, false, true] },
    { name: "an emptied name goes as it is", typed: "", steps: [], args: ["", true, true, true] },
  ];
  for (const c of creates) {
    test(`CREATE WORKSPACE: ${c.name}`, async () => {
      await open();
      const at = await layout();
      if (c.typed !== undefined) {
        await heldClick(hostX, at.name.centre);
        execFileSync("xdotool", ["windowfocus", "--sync", window, "key", "ctrl+a", "BackSpace"]);
        if (c.typed !== "") type(window, c.typed);
        await until(async () => (await bridge.get("new-workspace-name")) === c.typed, "the name in the root");
      }
      for (const step of c.steps) {
        const pixel = windowPixels(window);
        if (step === "default") await heldClick(downloadEnd(pixel, at, at.help[1].y) + 40, at.help[1].y);
        if (step === "auto-connect") await heldClick(knobIn(pixel, at, at.help[2].y).x, at.help[2].y);
        if (step === "auto-add") await heldClick(knobIn(pixel, at, at.help[0].y).x, at.help[0].y);
      }
      away();
      await bridge.sync();
      // AUTO ADD UNITS off folds two rows: the card shrinks and moves.
      const now = await layout(light, c.steps.includes("auto-add") ? 1 : 3);
      const events = await clickFor(now.host.left + 0.3 * (now.host.right - now.host.left), now.create.centre,
        "new-session-create");
      const flag = events.findIndex((e) => e.ev === "changed" && e.name === "create-form-flag-d");
      const call = events.findIndex((e) => e.ev === "callback");
      assert.deepEqual(events.filter((e) => e.ev === "callback").map((e) => [e.name, e.args]),
        [["new-session-create", c.args]]);
      assert.ok(flag >= 0 && flag < call, "the cleared flag reaches the owner before the call");
      await closed();
    });
  }

  const exits = [
    { name: "BACK", point: (at) => [cardLeft + 16 + 50, at.footer.from + 28] },
    { name: "the backdrop beside the card", point: () => [cardLeft - 10, height / 2] },
  ];
  for (const c of exits) {
    test(`${c.name} closes the page with one create-page-closed`, async () => {
      await open();
      const at = await layout();
      // Title, card background and the footer band beside BACK do nothing.
      for (const [x, y] of [[edgeX + 40, at.cardTop + 30], [edgeX, height / 2], [footerX, at.footer.from + 28]]) {
        const from = bridge.events.length;
        await heldClick(x, y);
        await bridge.sync();
        assert.deepEqual(raisedSince(from), [], `a click at ${x},${y}`);
      }
      const events = await clickFor(...c.point(at), "create-page-closed");
      assert.deepEqual(events.filter((e) => e.ev === "callback").map((e) => e.name), ["create-page-closed"]);
      assert.ok(events[0].ev === "changed" && events[0].name === "create-form-flag-d", "the flag goes first");
      await closed();
    });
  }

  test("mirror available: caption and MIRROR card, START SESSION starts the mirror session", async () => {
    await open();
    const plain = await layout();
    await set({ "mirror-available": true });
    // The page as it was reads steady too until the caption is drawn.
    const panelOffset = (at) => at.host.from - at.cardTop;
    const mirror = await layout(light, 3, {
      what: "the page laid out with the caption",
      accept: (found) => panelOffset(found) !== panelOffset(plain),
    });
    // The caption pushes the panel down; it is drawn between title and panel.
    // The card is centred, so its parts are measured from its top.
    const caption = panelOffset(mirror) - panelOffset(plain);
    assert.ok(caption >= 10 && caption <= 20, `caption ${caption} px`);
    const taller = mirror.footer.to - mirror.cardTop - (plain.footer.to - plain.cardTop);
    assert.equal(taller, caption + 28, "the caption and the MIRROR card's 28 px more panel");
    const pixel = windowPixels(window);
    let ink = 0;
    for (let y = mirror.host.from - 24 - caption; y < mirror.host.from - 24; y += 1)
      for (let x = cardLeft + 32; x < cardLeft + 200; x += 1) if (pixel(x, y) !== light.card) ink += 1;
    assert.ok(ink > 20, "SELECT MODE: drawn");
    // The MIRROR card stands left of the HOST card, which moved right.
    assert.equal(pixel(cardLeft + 32 + 40, mirror.host.from + 10), light.surface);
    assert.equal(windowPixels(window)(cardLeft + 32 + 40, mirror.host.from - 20), light.card);
    const mirrorButton = [cardLeft + 32 + 40, mirror.create.centre];
    const events = await clickFor(...mirrorButton, "start-mirror-session");
    assert.deepEqual(events.filter((e) => e.ev === "callback").map((e) => e.name), ["start-mirror-session"]);
    await closed();

    await set({ "mirror-available": false });
    await open();
    const again = await layout();
    assert.equal(again.host.from - again.cardTop, plain.host.from - plain.cardTop, "no caption without mirror mode");
    assert.equal(windowPixels(window)(cardLeft + 32 + 40, again.host.from + 10), light.card, "no MIRROR card");
    await clickFor(cardLeft + 16 + 50, again.footer.from + 28, "BACK");
  });

  const hints = [{ name: "auto add", row: 0 }, { name: "mode", row: 1 }, { name: "auto connect", row: 2 }];
  for (const c of hints) {
    test(`the ${c.name} hint shows while the pointer rests on its help icon`, async () => {
      await open();
      const at = await layout();
      const icon = at.help[c.row];
      // The hint's card lies left of the icon, its top 4 px above the icon's.
      const spot = [icon.x - 8 - 8 - 150, icon.y - 8 - 4 + 3];
      assert.notEqual(pixelAt(...spot), light.hint);
      movePointer(icon.x, icon.y);
      await until(() => pixelAt(...spot) === light.hint, "hint shown");
      away();
      await until(() => pixelAt(...spot) !== light.hint, "hint gone");
      await clickFor(cardLeft + 16 + 50, at.footer.from + 28, "BACK");
    });
  }

  test("a window lower than the card cuts it at 30 px from each edge; the backdrop still leaves", async () => {
    const small = { width: 900, height: 500 };
    bridge.send({ op: "geometry", x: 0, y: 0, ...small });
    try {
      await open();
      // 60 px narrower than the window, so 30 px of backdrop on each side.
      const column = 30 + 25;
      const cardRows = await until(() => {
        const runs = runsDown(windowPixels(window), column, 0, small.height, (p) => p === light.card);
        return runs.length === 1 && runs[0].to - runs[0].from > 400 ? runs[0] : null;
      }, "the cut card");
      // Its border rows aside, the card spans 30 .. 470 and no footer shows.
      assert.ok(Math.abs(cardRows.from - 31) <= 1 && Math.abs(cardRows.to - 468) <= 1,
        `card rows ${cardRows.from}..${cardRows.to}`);
      const pixel = windowPixels(window);
      for (let y = 0; y < small.height; y += 1) assert.notEqual(pixel(30 + 300, y), light.footer, `footer at ${y}`);
      const events = await clickFor(10, small.height / 2, "create-page-closed");
      assert.deepEqual(events.filter((e) => e.ev === "callback").map((e) => e.name), ["create-page-closed"]);
    } finally {
      bridge.send({ op: "geometry", x: 0, y: 0, width, height });
      await bridge.sync();
    }
  });

  test("dark plug-in look: the embedded panel's seven colours and the card turn grey", async () => {
    await open({ "mirror-available": true });
    await setDark(true);
    const at = await layout(dark);
    const pixel = () => windowPixels(window);
    const knobs = [knobIn(pixel(), at, at.help[0].y), knobIn(pixel(), at, at.help[2].y)];
    const mirrorLeft = cardLeft + 32;
    const checks = [
      { name: "card", at: [edgeX, at.cardTop + 20], colours: [light.card, dark.card] },
      { name: "footer", at: [footerX, at.footer.from + 28], colours: [light.footer, dark.footer] },
      { name: "footer separator", at: [footerX, at.footer.from - 1], colours: [light.divider, dark.divider] },
      { name: "HOST card", at: [hostX, at.host.from + 10], colours: [light.surface, dark.surface] },
      { name: "MIRROR card", at: [mirrorLeft + 40, at.host.from + 10], colours: [light.surface, dark.surface] },
      { name: "START SESSION", at: [mirrorLeft + 40, at.create.centre], colours: [light.raised, dark.raised] },
      { name: "NAME field", at: [hostX, at.name.centre], colours: [light.raised, dark.raised] },
      { name: "selector", at: [downloadEnd(pixel(), at, at.help[1].y) + 8, at.help[1].y], colours: [light.field, dark.field] },
    ];
    const read = async (look) => {
      for (const c of checks) await until(() => pixel()(...c.at) === c.colours[look], `${c.name} in look ${look}`);
    };
    await read(1);
    // Switches off show their tracks where the knobs were.
    await set({ "create-form-flag-b": false });
    await until(() => pixel()(knobs[1].x, knobs[1].y) === dark.raised, "auto-connect track");
    await set({ "create-form-flag-a": false });
    await until(() => pixel()(knobs[0].x, knobs[0].y) === dark.raised, "auto-add track");
    await setDark(false);
    await until(() => pixel()(knobs[0].x, knobs[0].y) === light.raised, "auto-add track, light");
    await set({ "create-form-flag-a": true, "create-form-flag-b": true });
    await read(0);
    await clickFor(cardLeft + 16 + 50, at.footer.from + 28, "BACK");
    await set({ "mirror-available": false });
  });
});
