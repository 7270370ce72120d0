// Helpers for tests of .slint markup run with `node --test` on their own
// Xvfb (CMake: add_slint_test): the bridge process driven over its JSON
// lines, the pointer (held clicks, the wheel) and the screen's pixels
// through the X probe (xdotool and xwd without it), typing with xdotool, and
// waits that end on an event with a generous deadline.
import { execFileSync, spawn } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** The share folder with bridge.mjs and the interpreter package. */
export const shareFolder = process.env.VEXO_SLINT_SHARE;
if (!shareFolder) throw new Error("VEXO_SLINT_SHARE is not set (run the test through CTest)");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Polls `condition` until it holds; throws when the deadline passes. A
 * condition that throws counts as not yet holding (a window being mapped
 * cannot be read yet); the last error is reported at the deadline.
 */
export async function until(condition, what = "condition", deadlineMs = 20000) {
  const end = Date.now() + deadlineMs;
  let failure = null;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value;
    } catch (error) {
      failure = error;
    }
    if (Date.now() >= end)
      throw new Error(`${what}: not reached in ${deadlineMs} ms${failure ? ` (${failure.message})` : ""}`);
    await sleep(5);
  }
}

/**
 * One bridge process (node bridge.mjs) and the events it wrote. The process
 * starts with the first command: a suite makes its windows when it is
 * declared, and their processes would otherwise all start at once and wait
 * for their suite's turn.
 */
export class Bridge {
  constructor({ scale = 1 } = {}) {
    this.events = [];
    this.scale = scale;
    this.child = null;
    this.nextId = 1;
  }

  /** The process's id (starting it if need be). */
  get pid() {
    return this.start().pid;
  }

  start() {
    if (this.child !== null) return this.child;
    this.child = spawn(process.execPath, [join(shareFolder, "bridge.mjs")], {
      env: { ...process.env, SLINT_SCALE_FACTOR: String(this.scale) },
      stdio: ["pipe", "pipe", "inherit"],
    });
    this.exited = new Promise((resolve) => this.child.on("exit", (code, signal) => resolve({ code, signal })));
    let pending = "";
    this.child.stdout.setEncoding("utf8");
    this.child.stdout.on("data", (chunk) => {
      pending += chunk;
      let end;
      while ((end = pending.indexOf("\n")) >= 0) {
        this.events.push(JSON.parse(pending.slice(0, end)));
        pending = pending.slice(end + 1);
      }
    });
    return this.child;
  }

  /** Writes a command object, or a raw line when given a string. */
  send(command) {
    this.start().stdin.write((typeof command === "string" ? command : JSON.stringify(command)) + "\n");
  }

  /** The first event from `from` on that satisfies `match`; its index too. */
  async next(match, what = "event", from = 0) {
    return until(() => {
      const index = this.events.findIndex((e, i) => i >= from && match(e));
      return index >= 0 ? { event: this.events[index], index } : null;
    }, what);
  }

  async load(file, root, include = []) {
    return this.loadCommand({ op: "load", file, root, include });
  }

  /** Sends a load command as given; resolves with its ready event. */
  async loadCommand(command) {
    const from = this.events.length;
    this.send(command);
    const { event } = await this.next((e) => e.ev === "ready" || e.ev === "error", "ready", from);
    if (event.ev === "error") throw new Error(event.message);
    return event;
  }

  /** Returns once the process handled everything sent before. */
  async sync() {
    const id = this.nextId++;
    this.send({ op: "sync", id });
    await this.next((e) => e.ev === "synced" && e.id === id, "synced");
  }

  async get(name, global) {
    const id = this.nextId++;
    this.send(global === undefined ? { op: "get", id, name } : { op: "get", id, name, global });
    return (await this.next((e) => e.ev === "value" && e.id === id, `value of ${name}`)).event.value;
  }

  /** Ends the process by closing its input; resolves with how it ended. */
  async close() {
    if (this.child === null) return { code: 0, signal: null };
    this.child.stdin.end();
    return this.exited;
  }
}

function xdotool(...args) {
  execFileSync("xdotool", args.map(String));
}

/**
 * Moves the pointer to (x, y) of the screen. Through the X probe this
 * returns once the server has moved it (no process start per move).
 */
export function movePointer(x, y) {
  if (process.env.VEXO_X_PROBE) probeAsk(`move ${Math.round(x)} ${Math.round(y)}`);
  else xdotool("mousemove", Math.round(x), Math.round(y));
}

/** Presses (`down` true) or releases a pointer button where the pointer is. */
export function pressButton(button, down) {
  if (process.env.VEXO_X_PROBE) probeAsk(`button ${button} ${down ? "down" : "up"}`);
  else xdotool(down ? "mousedown" : "mouseup", button);
}

/** A click as a user makes it: press, hold 90 ms, release. */
export async function heldClick(x, y, button = 1) {
  movePointer(x, y);
  pressButton(button, true);
  await sleep(90); // the hold is part of the gesture
  pressButton(button, false);
}

/**
 * One wheel step at (x, y): up is button 4, down button 5. A notch of a real
 * wheel is a press and a release at once, with no hold between them.
 */
export async function wheel(x, y, up) {
  movePointer(x, y);
  pressButton(up ? 4 : 5, true);
  pressButton(up ? 4 : 5, false);
}

/** Typing needs the focus first: without a window manager a click gives none. */
export function type(windowId, text) {
  xdotool("windowfocus", "--sync", windowId);
  xdotool("type", "--delay", 20, text);
}

/**
 * The long-lived X client (VEXO_X_PROBE, tests/support/slint/x_probe_main.cpp),
 * spoken to synchronously over two fifos so that pixel reads and pointer
 * input stay plain function calls inside polled conditions. Started on first use; it ends
 * with this process, when its request fifo closes.
 */
let probe = null;

function startProbe(program) {
  const folder = mkdtempSync(join(tmpdir(), "x-probe-"));
  const requests = join(folder, "requests");
  const replies = join(folder, "replies");
  execFileSync("mkfifo", [requests, replies]);
  const child = spawn(program, [requests, replies], { stdio: ["ignore", "ignore", "inherit"] });
  child.unref();
  // Opening a fifo waits for the other side: the probe opens them in this order.
  const out = openSync(requests, "w");
  const input = openSync(replies, "r");
  rmSync(folder, { recursive: true });
  return { out, input, pending: Buffer.alloc(0) };
}

/** Reads until `enough(bytes)` gives a length; returns those bytes. */
function probeRead(enough) {
  for (;;) {
    const length = enough(probe.pending);
    if (length >= 0) {
      const answer = probe.pending.subarray(0, length);
      probe.pending = probe.pending.subarray(length);
      return answer;
    }
    const chunk = Buffer.allocUnsafe(4096);
    const count = readSync(probe.input, chunk, 0, chunk.length, null);
    if (count === 0) {
      closeSync(probe.input);
      probe = null;
      throw new Error("x probe ended");
    }
    probe.pending = Buffer.concat([probe.pending, chunk.subarray(0, count)]);
  }
}

/** One request: the answer's first line (after "ok") and the bytes after it. */
function probeAsk(request, bodyLength = () => 0) {
  probe ??= startProbe(process.env.VEXO_X_PROBE);
  writeSync(probe.out, request + "\n");
  const line = probeRead((bytes) => {
    const end = bytes.indexOf(10);
    return end < 0 ? -1 : end + 1;
  }).toString("utf8").trim();
  if (!line.startsWith("ok")) throw new Error(`x probe: ${line}`);
  const words = line.split(" ").slice(1);
  const length = bodyLength(words);
  return { words, body: length > 0 ? probeBody(length) : null };
}

/** Exactly `length` bytes, read straight into one buffer (an image is megabytes). */
function probeBody(length) {
  const body = Buffer.allocUnsafe(length);
  let filled = probe.pending.copy(body, 0, 0, Math.min(length, probe.pending.length));
  probe.pending = probe.pending.subarray(filled);
  while (filled < length) {
    const count = readSync(probe.input, body, filled, length - filled, null);
    if (count === 0) {
      closeSync(probe.input);
      probe = null;
      throw new Error("x probe ended");
    }
    filled += count;
  }
  return body;
}

/** Top-level windows of a process, by their _NET_WM_PID. */
export function windowsOf(pid) {
  if (process.env.VEXO_X_PROBE) return probeAsk(`windows ${pid}`).words;
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => m[1]);
  return ids.filter((id) => {
    try {
      const text = execFileSync("xprop", ["-id", id, "_NET_WM_PID"], { encoding: "utf8" });
      return text.includes(`= ${pid}`);
    } catch {
      return false;
    }
  });
}

/**
 * A window's pixels as `xwd -id` writes them: a function of (x, y) in the
 * window giving 0xRRGGBB. (`xwd -root` turns to another format once windows
 * of several visuals are shown, as the interpreter's are.)
 */
export function windowPixels(windowId) {
  if (process.env.VEXO_X_PROBE) return probedPixels(windowId);
  const image = execFileSync("xwd", ["-id", windowId, "-silent"], { maxBuffer: 64 << 20 });
  const field = (index) => image.readUInt32BE(index * 4);
  const headerSize = field(0);
  const bitsPerPixel = field(11);
  const bytesPerLine = field(12);
  const byteOrder = field(7);
  const colours = field(19);
  const width = field(20);
  const height = field(21);
  // With a 24-bit visual xwd may still store 4 bytes a pixel.
  const bytesPerPixel = bytesPerLine >= width * 4 ? 4 : bitsPerPixel / 8;
  if (bytesPerPixel !== 4 && bytesPerPixel !== 3) throw new Error(`xwd: ${bitsPerPixel} bits per pixel`);
  const data = headerSize + colours * 12;
  return (x, y) => {
    if (x < 0 || y < 0 || x >= width || y >= height) throw new Error(`pixel ${x},${y} outside ${width}x${height}`);
    const at = data + y * bytesPerLine + x * bytesPerPixel;
    const value = byteOrder === 0 ? image.readUIntLE(at, 3) : image.readUIntBE(at + bytesPerPixel - 3, 3);
    return value & 0xffffff;
  };
}

// A snapshot taken now; rows come over as they are first read, a block of
// rows at a time (a poll mostly reads a few pixels, or one column down the
// window, and each request is a round trip to the probe). The probe keeps
// its last 8 distinct snapshots; before one can be dropped there, a snapshot
// still held here fetches its remaining rows, so a test may read an earlier
// snapshot at any later time.
const keptSnapshots = 8;
const rowsPerRequest = 32;
const heldSnapshots = new Map(); // serial -> WeakRef of its rows and size
let lastSerial = 0;

function fetchRow(serial, held, y) {
  let row = held.rows.get(y);
  if (row === undefined) {
    const first = y - (y % rowsPerRequest);
    const { body } = probeAsk(`rows ${serial} ${first} ${rowsPerRequest}`, ([count]) => Number(count) * held.width * 4);
    const rowBytes = held.width * 4;
    for (let at = 0; at < body.length; at += rowBytes) held.rows.set(first + at / rowBytes, body.subarray(at, at + rowBytes));
    row = held.rows.get(y);
  }
  return row;
}

/** Fetches every row of a snapshot that the probe may drop at its next one. */
function keepOldestSnapshot() {
  const serial = lastSerial - keptSnapshots + 1;
  const held = heldSnapshots.get(serial)?.deref();
  heldSnapshots.delete(serial);
  if (held === undefined) return;
  for (let y = 0; y < held.height; ++y) fetchRow(serial, held, y);
}

function probedPixels(windowId) {
  keepOldestSnapshot();
  const [serial, width, height] = probeAsk(`snapshot ${windowId}`).words.map(Number);
  lastSerial = serial;
  let held = heldSnapshots.get(serial)?.deref();
  if (held === undefined) {
    held = { rows: new Map(), width, height };
    heldSnapshots.set(serial, new WeakRef(held));
  }
  return (x, y) => {
    if (x < 0 || y < 0 || x >= width || y >= height) throw new Error(`pixel ${x},${y} outside ${width}x${height}`);
    return fetchRow(serial, held, y).readUInt32LE(x * 4) & 0xffffff;
  };
}

/**
 * A reading of the window (`read` returns any JSON value) once it is
 * accepted and reads the same again after the bridge has handled a redraw
 * and a sync. A snapshot is quick enough to be taken twice before the
 * interpreter draws a change sent just before, so two equal readings in a
 * row alone do not prove the picture is the one asked for.
 */
export async function settledReading(bridge, read, { accept = () => true, what = "a settled picture" } = {}) {
  let last = null;
  const found = await until(async () => {
    const value = read();
    const text = JSON.stringify(value);
    const same = text === last;
    last = text;
    if (same && accept(value)) return { value };
    bridge.send({ op: "redraw" });
    await bridge.sync();
    return null;
  }, what);
  return found.value;
}

/** Waits until the window shows `colour` at (x, y) of it. */
export async function pixelBecomes(windowId, x, y, colour) {
  return until(() => windowPixels(windowId)(x, y) === colour, `pixel ${x},${y} = ${colour.toString(16)}`);
}
