// The bridge process as both the C++ client and these tests drive it: what
// it refuses, struct keys, rows, the order of a window's write and the
// callback after it, and its end with its input.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { execFileSync } from "node:child_process";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { Bridge, heldClick, pixelBecomes, windowPixels, windowsOf, until } from "../support/slint/harness.mjs";

const roots = join(dirname(fileURLToPath(import.meta.url)), "roots");
const testRoot = join(roots, "test_root.slint");
const keysRoot = join(roots, "keys_root.slint");
const paceRoot = join(roots, "pace_root.slint");

describe("a loaded root", async () => {
  const bridge = new Bridge();
  const ready = await bridge.load(testRoot, "TestRoot");
  after(() => bridge.close());

  test("reflects its members, globals and structs", () => {
    assert.deepEqual(
      ready.properties.find((p) => p.name === "rows"),
      { name: "rows", type: "model" },
    );
    assert.deepEqual(ready.callbacks.sort(), ["add-device", "panel-closed", "row-clicked"]);
    assert.deepEqual(ready.globals.Palette.callbacks, ["picked"]);
    assert.deepEqual(ready.structs.DeviceRow, ["device_id", "name"]);
    assert.equal(ready.pid, bridge.pid);
  });

  const refusals = [
    ["a garbage line", "}{ not json", "not a JSON line"],
    ["a line without op", '{"name":"x"}', "a command needs an op"],
    ["an unknown op", '{"op":"teleport"}', "unknown op teleport"],
    ["an unknown struct key", '{"op":"set","name":"current","struct":"DeviceRow","value":{"device_id":1,"name":"a","bogus":2}}', 'unknown field "bogus" of DeviceRow'],
    ["a missing struct field", '{"op":"set","name":"current","struct":"DeviceRow","value":{"device_id":1}}', 'missing field "name" of DeviceRow'],
    ["a row of a model never set", '{"op":"row-set","name":"rows","index":0,"value":{}}', "no model set for rows"],
    ["an unknown property", '{"op":"set","name":"nope","value":1}', "nope"],
    ["a second load", `{"op":"load","file":"${testRoot}","root":"TestRoot"}`, "loaded already"],
    ["a prepare after the load", `{"op":"prepare","file":"${testRoot}","root":"TestRoot"}`, "loaded already"],
    ["a callback with too few arguments", '{"op":"invoke","id":99,"name":"row-clicked","args":[]}', "expect 2 arguments"],
  ];
  for (const [name, line, message] of refusals) {
    test(`refuses ${name}`, async () => {
      const from = bridge.events.length;
      bridge.send(line);
      const { event } = await bridge.next((e) => e.ev === "error", "error", from);
      assert.ok(event.message.includes(message), event.message);
      await bridge.sync(); // and goes on
    });
  }

  test("refuses a line past 1 MiB and handles the next one", async () => {
    const from = bridge.events.length;
    bridge.send(`{"op":"set","name":"caption","value":"${"x".repeat((1 << 20) + 10)}"}`);
    const { event } = await bridge.next((e) => e.ev === "error", "error", from);
    assert.equal(event.message, "line too long");
    bridge.send({ op: "set", name: "caption", value: "short" });
    assert.equal(await bridge.get("caption"), "short");
  });

  test("keeps rows through set, insert and remove", async () => {
    const row = (id, name) => ({ device_id: id, name });
    bridge.send({ op: "model", name: "rows", struct: "DeviceRow", rows: [row(1, "a"), row(2, "b")] });
    bridge.send({ op: "row-insert", name: "rows", index: 1, rows: [row(9, "i")] });
    bridge.send({ op: "row-set", name: "rows", index: 0, value: row(1, "A") });
    bridge.send({ op: "row-remove", name: "rows", index: 2, count: 1 });
    const rows = await bridge.get("rows");
    assert.deepEqual(rows.map((r) => [r.device_id, r.name]), [[1, "A"], [9, "i"]]);
  });
});

describe("struct keys", async () => {
  const bridge = new Bridge();
  await bridge.load(keysRoot, "KeysRoot");
  after(() => bridge.close());
  const cases = [
    ["kebab keys become snake", { "display-name": "a", itemCount: 2 }, null],
    ["snake keys pass", { display_name: "b", itemCount: 3 }, null],
    ["camelCase stays: a snake form of it is unknown", { display_name: "c", item_count: 4 }, 'unknown field "item_count"'],
  ];
  for (const [name, value, refused] of cases) {
    test(name, async () => {
      const from = bridge.events.length;
      bridge.send({ op: "set", name: "tag", struct: "Tag", value });
      await bridge.sync();
      const error = bridge.events.slice(from).find((e) => e.ev === "error");
      if (refused === null) {
        assert.equal(error, undefined);
        const tag = await bridge.get("tag");
        assert.deepEqual({ ...tag }, { display_name: value["display-name"] ?? value.display_name, itemCount: value.itemCount });
      } else {
        assert.ok(error?.message.includes(refused), JSON.stringify(error));
      }
    });
  }
});

// A process prepared before its window's scale is known (started at scale 1)
// brings its renderer up without mapping anything, and its load creates the
// window at the scale the load brings.
describe("a process prepared ahead of its window", async () => {
  const bridge = new Bridge({ scale: 1 });
  after(() => bridge.close());
  bridge.send({ op: "prepare", file: testRoot, root: "TestRoot", include: [] });
  await bridge.sync();

  test("maps no window and reports nothing while prepared", () => {
    for (const id of windowsOf(bridge.pid))
      assert.match(execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }), /IsUnMapped/);
    assert.deepEqual(bridge.events.filter((e) => e.ev !== "synced"), []);
  });

  test("refuses a prepare without a root", async () => {
    const from = bridge.events.length;
    bridge.send({ op: "prepare", file: testRoot });
    const { event } = await bridge.next((e) => e.ev === "error", "error", from);
    assert.equal(event.message, "prepare needs file and root");
  });

  test("loads the prepared root at the scale of its load", async () => {
    const ready = await bridge.loadCommand({ op: "load", file: testRoot, root: "TestRoot", include: [], scale: 2 });
    assert.equal(ready.root, "TestRoot");
    bridge.send({ op: "geometry", x: 100, y: 100, width: 480, height: 360 });
    bridge.send({ op: "show" });
    const state = await until(async () => {
      const now = await bridge.get("@window");
      return now.visible && now.width > 0 ? now : null;
    }, "window shown");
    assert.deepEqual([state.width, state.height, state.logicalWidth, state.logicalHeight], [480, 360, 240, 180]);
  });
});

describe("a shown window", async () => {
  const bridge = new Bridge();
  await bridge.load(testRoot, "TestRoot");
  bridge.send({ op: "geometry", x: 100, y: 100, width: 240, height: 180 });
  bridge.send({ op: "show" });
  const [window] = await until(() => {
    const windows = windowsOf(bridge.pid);
    return windows.length === 1 ? windows : null;
  }, "window mapped");

  test("shows a set in pixels", async () => {
    bridge.send({ op: "set", name: "swatch", value: "#ff0000" });
    await pixelBecomes(window, 20, 20, 0xff0000);
  });

  test("reports the window's own write before the callback raised after it", async () => {
    bridge.send({ op: "set", name: "show-panel", value: true });
    await pixelBecomes(window, 60, 20, 0x00ff00);
    const from = bridge.events.length;
    await heldClick(160, 120);
    const callback = await bridge.next((e) => e.ev === "callback" && e.name === "panel-closed", "callback", from);
    const changed = bridge.events.findIndex((e, i) => i >= from && e.ev === "changed" && e.name === "show-panel");
    assert.ok(changed >= 0 && changed < callback.index, JSON.stringify(bridge.events.slice(from)));
    assert.equal(bridge.events[changed].value, false);
  });

  test("ends when its input ends", async () => {
    const ended = await bridge.close();
    assert.deepEqual(ended, { code: 0, signal: null });
  });
});

// A window nobody sees ticks rarely, yet handles every line at once, and
// what its own logic wrote meanwhile still arrives, writes before callbacks.
describe("a paced-down window", async () => {
  const bridge = new Bridge();
  await bridge.load(paceRoot, "PaceRoot");
  after(() => bridge.close());
  const tick = async () => (await bridge.get("@window")).tickMs;

  const refusals = [
    ["below the fastest tick", 5],
    ["above the slowest", 1001],
    ["a fraction", 12.5],
    ["not a number", "slow"],
    ["missing", undefined],
  ];
  for (const [name, ms] of refusals) {
    test(`refuses a pace ${name}`, async () => {
      const from = bridge.events.length;
      bridge.send({ op: "pace", ms });
      const { event } = await bridge.next((e) => e.ev === "error", "error", from);
      assert.equal(event.op, "pace");
      assert.match(event.message, /pace must be/);
    });
  }

  test("ticks at the pace given and at its own again after pace 0", async () => {
    const own = await tick();
    assert.ok(own === 8 || own === 16, `own tick ${own}`);
    bridge.send({ op: "pace", ms: 250 });
    assert.equal(await tick(), 250);
    bridge.send({ op: "pace", ms: 0 });
    assert.equal(await tick(), 8, "back in use at the fast tick at once");
  });

  test("applies a set at once and answers get and sync", async () => {
    bridge.send({ op: "pace", ms: 1000 });
    bridge.send({ op: "set", name: "offset", value: 41 });
    assert.equal(await bridge.get("shifted"), 42);
    await bridge.sync();
    assert.equal(await tick(), 1000);
  });

  test("reports the window's own writes, each before the callback raised after it", async () => {
    bridge.send({ op: "pace", ms: 250 });
    const from = bridge.events.length;
    bridge.send({ op: "set", name: "running", value: true });
    const callback = await bridge.next((e) => e.ev === "callback" && e.name === "finished", "finished", from);
    const written = bridge.events.slice(from, callback.index);
    assert.ok(written.some((e) => e.ev === "changed" && e.name === "done" && e.value === true), JSON.stringify(written));
    assert.ok(written.some((e) => e.ev === "changed" && e.name === "count" && e.value === 3), JSON.stringify(written));
    bridge.send({ op: "pace", ms: 0 });
    assert.equal(await bridge.get("count"), 3);
  });
});

// The late write comes 1.5 s after the last line, past the quiet second
// after which the process looks for writes on every fourth tick only.
describe("a window gone quiet", async () => {
  const bridge = new Bridge();
  await bridge.load(paceRoot, "PaceRoot");
  after(() => bridge.close());

  test("still reports a write of its own that no line caused", async () => {
    const from = bridge.events.length;
    bridge.send({ op: "set", name: "late-start", value: true });
    const { event } = await bridge.next((e) => e.ev === "changed" && e.name === "late", "late reported", from);
    assert.equal(event.value, true);
    // Nothing was sent between the start and the write: the write was found
    // by the tick alone.
    assert.deepEqual(bridge.events.slice(from).filter((e) => e.ev !== "changed"), []);
  });
});

describe("a window paced down while hidden and shown again", async () => {
  const bridge = new Bridge();
  await bridge.load(paceRoot, "PaceRoot");
  after(() => bridge.close());

  test("reports what it wrote while hidden", async () => {
    bridge.send({ op: "geometry", x: 60, y: 60, width: 120, height: 80 });
    bridge.send({ op: "show" });
    bridge.send({ op: "hide" });
    bridge.send({ op: "pace", ms: 1000 });
    await bridge.sync();
    const from = bridge.events.length;
    bridge.send({ op: "set", name: "running", value: true });
    await bridge.next((e) => e.ev === "changed" && e.name === "count", "a count written while hidden", from);
    bridge.send({ op: "show" });
    bridge.send({ op: "pace", ms: 0 });
    const { event } = await bridge.next((e) => e.ev === "changed" && e.name === "done", "done reported", from);
    assert.equal(event.value, true);
    const state = await bridge.get("@window");
    assert.equal(state.visible, true);
    assert.ok(state.tickMs === 8 || state.tickMs === 16, `tick ${state.tickMs}`);
  });
});

// A window sized by the parent before its first frame, drawn with nothing
// written after show: the first frame must neither be lost (a black window)
// nor laid out against the preferred size (the marker shifted down, or only
// the toolkit's own background for a Rectangle root).
describe("a window sized before its first frame", async () => {
  const freeSizeRoot = join(roots, "free_size_root.slint");
  const marker = 0xff0000;
  const background = 0x204080;
  for (const root of ["FreeSizeRoot", "RectangleRoot"]) {
    test(`${root} draws its marker at the top left of 600x500`, async () => {
      const bridge = new Bridge();
      try {
        await bridge.load(freeSizeRoot, root);
        bridge.send({ op: "geometry", x: 50, y: 50, width: 600, height: 500 });
        bridge.send({ op: "show" });
        const [window] = await until(() => {
          const windows = windowsOf(bridge.pid);
          return windows.length === 1 ? windows : null;
        }, "window mapped");
        await pixelBecomes(window, 5, 5, marker);
        const pixel = windowPixels(window);
        assert.equal(pixel(5, 100), background, "marker drawn below the top");
        assert.equal(pixel(300, 5), background);
        assert.equal(pixel(595, 495), background, "the bottom right left undrawn");
      } finally {
        await bridge.close();
      }
    });
  }
});
