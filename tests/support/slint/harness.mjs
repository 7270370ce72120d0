// Helpers for tests of .slint markup run with `node --test` on their own
// Xvfb (CMake: add_slint_test): the interpreter package, the bridge process
// driven over its JSON lines, held clicks, the wheel and typing with
// xdotool, the screen's pixels from xwd, and waits that end on an event
// with a generous deadline.
import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import { join } from "node:path";

/** The share folder with bridge.mjs and the interpreter package. */
export const shareFolder = process.env.VEXO_SLINT_SHARE;
if (!shareFolder) throw new Error("VEXO_SLINT_SHARE is not set (run the test through CTest)");

/** The interpreter package itself (compiling and reflecting needs no window). */
export function interpreter() {
  return createRequire(join(shareFolder, "package.json"))("slint-ui");
}

/** Its native module: ComponentCompiler, definitions, instances. */
export function nativeInterpreter() {
  return createRequire(join(shareFolder, "package.json"))("slint-ui/rust-module.cjs");
}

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

/** One bridge process (node bridge.mjs) and the events it wrote. */
export class Bridge {
  constructor({ scale = 1 } = {}) {
    this.events = [];
    this.child = spawn(process.execPath, [join(shareFolder, "bridge.mjs")], {
      env: { ...process.env, SLINT_SCALE_FACTOR: String(scale), SLINT_BACKEND: process.env.SLINT_BACKEND ?? "winit-skia" },
      stdio: ["pipe", "pipe", "inherit"],
    });
    this.pid = this.child.pid;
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
    this.nextId = 1;
  }

  /** Writes a command object, or a raw line when given a string. */
  send(command) {
    this.child.stdin.write((typeof command === "string" ? command : JSON.stringify(command)) + "\n");
  }

  /** The first event from `from` on that satisfies `match`; its index too. */
  async next(match, what = "event", from = 0) {
    return until(() => {
      const index = this.events.findIndex((e, i) => i >= from && match(e));
      return index >= 0 ? { event: this.events[index], index } : null;
    }, what);
  }

  async load(file, root, include = []) {
    this.send({ op: "load", file, root, include });
    const { event } = await this.next((e) => e.ev === "ready" || e.ev === "error", "ready");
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
    this.child.stdin.end();
    return this.exited;
  }
}

function xdotool(...args) {
  execFileSync("xdotool", args.map(String));
}

/** A click as a user makes it: press, hold 90 ms, release. */
export async function heldClick(x, y, button = 1) {
  xdotool("mousemove", x, y, "mousedown", button);
  await sleep(90); // the hold is part of the gesture
  xdotool("mouseup", button);
}

/** One wheel step at (x, y): up is button 4, down button 5. */
export async function wheel(x, y, up) {
  await heldClick(x, y, up ? 4 : 5);
}

/** Typing needs the focus first: without a window manager a click gives none. */
export function type(windowId, text) {
  xdotool("windowfocus", "--sync", windowId);
  xdotool("type", "--delay", 20, text);
}

/** Top-level windows of a process, by their _NET_WM_PID. */
export function windowsOf(pid) {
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

/** Waits until the window shows `colour` at (x, y) of it. */
export async function pixelBecomes(windowId, x, y, colour) {
  return until(() => windowPixels(windowId)(x, y) === colour, `pixel ${x},${y} = ${colour.toString(16)}`);
}
