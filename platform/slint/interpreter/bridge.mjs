// Runs one .slint root in the interpreter and drives it over JSON lines: one
// object per line on standard input (commands, "op"), one per line on
// standard output (events, "ev"). The C++ side (platform/slint's bridge
// client) and the Node test harness speak the same protocol.
//
// In:  prepare {file, root, include[]} (compiles and brings up the renderer,
//      so that a later load of the same markup only creates the window), load {file, root,
//      include[], scale?}, set {name, value, struct?},
//      set-global {global, name, value, struct?}, model {name, rows, struct?, global?},
//      row-set {name, index, value, global?}, row-insert {name, index, rows, global?},
//      row-remove {name, index, count, global?}, geometry {x, y, width, height}
//      (the place in the window that holds it: the screen while the window is
//      a top-level, the program's panel once it was made its child), show,
//      hide, redraw, repaint (draw everything again: the window was exposed),
//      get {id, name, global?} (name "@window": the window's position, sizes,
//      the redraws and repaints asked for and the tick now), invoke {id,
//      name, args, global?}, sync {id}, pace {ms}, quit.
// Out: ready {root, pid, properties, callbacks, globals, structs},
//      changed {name, global?, value}, callback {name, global?, args},
//      value {id, value}, synced {id}, error {message, op?, id?}.
//
// Slint runs after every input line and on a tick in between (the binding
// offers nothing to wait on). The tick comes every 8 ms, every 16 ms (the
// binding's own loop rate) once nothing has come in or gone out for a
// second, and back at 8 ms on the next line, change or callback; quiet, it
// looks for the window's own writes on every fourth tick only. pace {ms}
// with ms from 8 to 1000 fixes the tick instead, for a window nobody can see
// (its page is hidden); pace {ms: 0} returns to the pace above at once.
// Input lines are handled at once at any pace.
//
// The process ends when its input ends (the parent is gone) or on quit.
import { createRequire } from "node:module";

// Skia drawing into memory unless SLINT_BACKEND chooses another: every
// window is a process of its own, and a GL context each (without a GPU,
// Mesa's llvmpipe compiling its shaders for seconds of CPU) costs more at
// start than a software surface ever costs these mostly still panels. Set
// before the interpreter loads.
if (!process.env.SLINT_BACKEND) process.env.SLINT_BACKEND = "winit-skia-software";

const require = createRequire(import.meta.url);
const slint = require("slint-ui");
const napi = require("slint-ui/rust-module.cjs");

// A longer line is refused rather than buffered without end.
const maxLineBytes = 1 << 20;
// The tick while the window is in use, and once it has been quiet a while.
const activeTickMs = 8;
const quietTickMs = 16;
const quietAfterMs = 1000;
// The bounds of a pace the parent fixes.
const minPaceMs = 8;
const maxPaceMs = 1000;

const valueTypeNames = ["void", "number", "string", "bool", "model", "struct", "brush", "image", "keys"];

let instance = null;
let definition = null;
let structs = {};
// Last value each watched property had, as JSON text, so that only what the
// window itself wrote goes out as "changed".
const known = new Map();
// The row models the parent set, by "global\0name".
const models = new Map();
// The watched properties, listed once at load: asking the definition on
// every tick costs more than reading the values.
let watchList = [];

function send(event) {
  process.stdout.write(JSON.stringify(event) + "\n");
}

function fail(message, op, id) {
  const event = { ev: "error", message };
  if (op !== undefined) event.op = op;
  if (id !== undefined) event.id = id;
  send(event);
}

// Struct fields come back from the interpreter as snake_case for kebab-case
// names and unchanged for camelCase; the parent may write either form.
function fieldKey(key) {
  return key.replace(/-/g, "_");
}

class RowsModel extends slint.Model {
  constructor(rows) {
    super();
    this.rows = rows;
  }
  rowCount() {
    return this.rows.length;
  }
  rowData(row) {
    return this.rows[row];
  }
  setRowData(row, data) {
    this.rows[row] = data;
    this.notifyRowDataChanged(row);
  }
  insert(index, rows) {
    this.rows.splice(index, 0, ...rows);
    this.notifyRowAdded(index, rows.length);
  }
  remove(index, count) {
    this.rows.splice(index, count);
    this.notifyRowRemoved(index, count);
  }
}

// The interpreter drops unknown struct keys silently and leaves missing
// fields at their defaults: both would hide a stand-in that disagrees with
// the markup, so they are refused here.
function checkStruct(value, structName) {
  const fields = structs[structName];
  if (fields === undefined) throw new Error(`unknown struct ${structName}`);
  if (value === null || typeof value !== "object" || Array.isArray(value))
    throw new Error(`${structName} expects an object`);
  const converted = {};
  for (const [key, field] of Object.entries(value)) {
    const name = fieldKey(key);
    if (!Object.hasOwn(fields, name)) throw new Error(`unknown field "${key}" of ${structName}`);
    converted[name] = field;
  }
  for (const name of Object.keys(fields)) {
    if (!Object.hasOwn(converted, name)) throw new Error(`missing field "${name}" of ${structName}`);
  }
  return converted;
}

function checkRows(rows, structName) {
  if (!Array.isArray(rows)) throw new Error("rows must be an array");
  return structName === undefined ? rows : rows.map((row) => checkStruct(row, structName));
}

function toPlain(value) {
  if (value === null || value === undefined) return null;
  if (typeof value !== "object") return value;
  if (Array.isArray(value)) return value.map(toPlain);
  if (typeof value.rowCount === "function") {
    const rows = [];
    for (let i = 0; i < value.rowCount(); ++i) rows.push(toPlain(value.rowData(i)));
    return rows;
  }
  if (typeof value.toString === "function" && value.toString !== Object.prototype.toString) return value.toString();
  const plain = {};
  for (const key of Object.keys(value)) plain[key] = toPlain(value[key]);
  return plain;
}

function readProperty(global, name) {
  return global === undefined ? instance.getProperty(name) : instance.getGlobalProperty(global, name);
}

function writeProperty(global, name, value) {
  if (global === undefined) instance.setProperty(name, value);
  else instance.setGlobalProperty(global, name, value);
  remember(global, name);
}

function watchKey(global, name) {
  return `${global ?? ""}\u0000${name}`;
}

function remember(global, name) {
  const key = watchKey(global, name);
  if (known.has(key)) known.set(key, JSON.stringify(toPlain(readProperty(global, name))));
}

function watchedProperties() {
  const list = [];
  const add = (global, properties) => {
    for (const p of properties) {
      if (p.valueType !== 4 /* model */ && p.valueType !== 7 /* image */) list.push([global, p.name]);
    }
  };
  add(undefined, definition.properties);
  for (const g of definition.globals) add(g, definition.globalProperties(g) ?? []);
  return list;
}

// Sends what the window wrote since the last look; true when it sent any.
// Runs before every callback goes out, so that the parent's store holds a
// property the window wrote before the callback raised after it is handled.
function flushChanges() {
  if (instance === null) return false;
  let sent = false;
  for (const [global, name] of watchList) {
    const key = watchKey(global, name);
    const text = JSON.stringify(toPlain(readProperty(global, name)));
    if (known.get(key) === text) continue;
    known.set(key, text);
    const event = { ev: "changed", name, value: JSON.parse(text) };
    if (global !== undefined) event.global = global;
    send(event);
    sent = true;
  }
  if (sent) stir();
  return sent;
}

function hookCallbacks(global, names) {
  for (const name of names) {
    const handler = (...args) => {
      stir();
      flushChanges();
      const event = { ev: "callback", name, args: args.map(toPlain) };
      if (global !== undefined) event.global = global;
      send(event);
    };
    if (global === undefined) instance.setCallback(name, handler);
    else instance.setGlobalCallback(global, name, handler);
  }
}

function reflect() {
  const properties = (list) => list.map((p) => ({ name: p.name, type: valueTypeNames[p.valueType] ?? "unknown" }));
  const globals = {};
  for (const g of definition.globals) {
    globals[g] = { properties: properties(definition.globalProperties(g) ?? []), callbacks: definition.globalCallbacks(g) ?? [] };
  }
  const structFields = {};
  for (const [name, fields] of Object.entries(structs)) structFields[name] = Object.keys(fields).sort();
  return {
    root: definition.name,
    pid: process.pid,
    properties: properties(definition.properties),
    callbacks: definition.callbacks,
    globals,
    structs: structFields,
  };
}

function checkMarkupCommand(command) {
  if (typeof command.file !== "string" || typeof command.root !== "string") throw new Error(`${command.op} needs file and root`);
  const include = command.include ?? [];
  if (!Array.isArray(include) || include.some((p) => typeof p !== "string" || !p.startsWith("/")))
    throw new Error("include paths must be absolute");
  return include;
}

// The markup a prepare compiled, kept for the load that follows.
let prepared = null;

function compile(command) {
  const include = checkMarkupCommand(command);
  const key = JSON.stringify([command.file, command.root, include]);
  if (prepared !== null && prepared.key === key) return prepared;
  const compiler = new napi.ComponentCompiler();
  compiler.includePaths = include;
  const definitions = compiler.buildFromPath(command.file);
  const errors = compiler.diagnostics.filter((d) => d.level === 0);
  if (errors.length > 0)
    throw new Error(errors.map((d) => `${d.fileName}:${d.lineNumber}: ${d.message}`).join("; "));
  const found = definitions[command.root];
  if (found === undefined) throw new Error(`no exported root ${command.root} in ${command.file}`);
  return { key, definition: found, structs: compiler.structs };
}

// A first show also brings up the renderer (its GL stack above all). Done
// here, that overlaps the program's start instead of following the show: a
// window shown and hidden again before the toolkit runs is created with its
// renderer but never mapped, so nothing appears on the screen.
function warmRenderer() {
  const compiler = new napi.ComponentCompiler();
  const definitions = compiler.buildFromSource(
    "export component Warm inherits Window { width: 1px; height: 1px; }",
    "warm.slint",
  );
  const warm = definitions.Warm.create();
  warm.window().show();
  warm.window().hide();
  napi.processEvents();
}

function prepare(command) {
  if (instance !== null) throw new Error("a root is loaded already");
  prepared = compile(command);
  warmRenderer();
}

function load(command) {
  if (instance !== null) throw new Error("a root is loaded already");
  const compiled = compile(command);
  prepared = null;
  definition = compiled.definition;
  structs = compiled.structs;
  // The toolkit reads the scale when it creates the first window.
  if (typeof command.scale === "number" && command.scale > 0) process.env.SLINT_SCALE_FACTOR = String(command.scale);
  instance = definition.create();
  hookCallbacks(undefined, definition.callbacks);
  for (const g of definition.globals) hookCallbacks(g, definition.globalCallbacks(g) ?? []);
  watchList = watchedProperties();
  for (const [global, name] of watchList)
    known.set(watchKey(global, name), JSON.stringify(toPlain(readProperty(global, name))));
  send({ ev: "ready", ...reflect() });
  schedule();
}

function setValue(command, global) {
  const value = command.struct === undefined ? command.value : checkStruct(command.value, command.struct);
  writeProperty(global, command.name, value);
}

function modelOf(command) {
  const model = models.get(watchKey(command.global, command.name));
  if (model === undefined) throw new Error(`no model set for ${command.name}`);
  return model;
}

function checkIndex(index, limit) {
  if (!Number.isInteger(index) || index < 0 || index > limit) throw new Error(`row ${index} out of range`);
}

// Where the window is and how large, as the toolkit sees it (for tests of
// what the parent asked for).
function windowState() {
  const window = instance.window();
  const position = window.physicalPosition;
  const physical = window.physicalSize;
  const logical = window.logicalSize;
  return {
    x: position.x,
    y: position.y,
    width: physical.width,
    height: physical.height,
    logicalWidth: logical.width,
    logicalHeight: logical.height,
    visible: window.visible,
    redraws: redrawsAsked,
    repaints: repaintsAsked,
    tickMs: timerMs,
  };
}

// The size the parent asked for last. A size set before the window's first
// frame is laid out against the preferred size the native window was created
// with (everything drawn shifted by the difference), and a frame drawn before
// the window is mapped is lost without a later one. The process sees no map
// event, so for a while after show it keeps the asked size and repaints.
let asked = null;
let redrawsAsked = 0;
const settleMs = 3000;
let settleUntil = 0;

function repaint() {
  const window = instance.window();
  if (asked !== null && whole === null) {
    const size = window.physicalSize;
    if (size.width !== asked.width || size.height !== asked.height)
      window.physicalSize = { width: asked.width, height: asked.height };
  }
  window.requestRedraw();
}

// A whole repaint. The renderer draws only what changed since its last
// frame, but the server keeps no pixels of a window: one exposed again (its
// page shown, the program restored or uncovered) must be drawn whole, which
// the renderer does for a new size. So the window is made one pixel taller
// and, once the toolkit has taken that size (or after a while), given its
// size back. One under way draws everything anyway: another waits for none.
let whole = null;
let repaintsAsked = 0;
const wholeRepaintMs = 500;

function startWholeRepaint() {
  ++repaintsAsked;
  if (whole !== null) return;
  const window = instance.window();
  const size = asked ?? window.physicalSize;
  whole = { width: size.width, height: size.height, until: Date.now() + wholeRepaintMs };
  window.physicalSize = { width: size.width, height: size.height + 1 };
  stir();
}

function stepWholeRepaint() {
  if (whole === null) return;
  const window = instance.window();
  if (window.physicalSize.height !== whole.height + 1 && Date.now() < whole.until) return;
  window.physicalSize = { width: whole.width, height: whole.height };
  whole = null;
}

function settle() {
  if (instance === null || settleUntil === 0) return;
  if (Date.now() > settleUntil) settleUntil = 0;
  repaint();
}

const handlers = {
  prepare,
  load,
  set: (c) => setValue(c, undefined),
  "set-global": (c) => setValue(c, c.global),
  model: (c) => {
    const model = new RowsModel(checkRows(c.rows, c.struct));
    model.struct = c.struct;
    models.set(watchKey(c.global, c.name), model);
    writeProperty(c.global, c.name, model);
  },
  "row-set": (c) => {
    const model = modelOf(c);
    checkIndex(c.index, model.rowCount() - 1);
    model.setRowData(c.index, model.struct === undefined ? c.value : checkStruct(c.value, model.struct));
  },
  "row-insert": (c) => {
    const model = modelOf(c);
    checkIndex(c.index, model.rowCount());
    model.insert(c.index, checkRows(c.rows, model.struct));
  },
  "row-remove": (c) => {
    const model = modelOf(c);
    const count = c.count ?? 1;
    checkIndex(c.index, model.rowCount() - 1);
    if (!Number.isInteger(count) || count < 1 || c.index + count > model.rowCount()) throw new Error("bad row count");
    model.remove(c.index, count);
  },
  geometry: (c) => {
    const window = instance.window();
    asked = {
      x: Math.round(c.x),
      y: Math.round(c.y),
      width: Math.max(1, Math.round(c.width)),
      height: Math.max(1, Math.round(c.height)),
    };
    window.physicalPosition = { x: asked.x, y: asked.y };
    window.physicalSize = { width: asked.width, height: asked.height };
    if (whole !== null) {
      whole.width = asked.width;
      whole.height = asked.height;
    }
  },
  show: () => {
    instance.window().show();
    settleUntil = Date.now() + settleMs;
  },
  redraw: () => {
    ++redrawsAsked;
    repaint();
  },
  repaint: () => startWholeRepaint(),
  hide: () => {
    if (whole !== null) {
      instance.window().physicalSize = { width: whole.width, height: whole.height };
      whole = null;
    }
    instance.window().hide();
  },
  get: (c) => {
    flushChanges();
    if (c.name === "@window") {
      send({ ev: "value", id: c.id, value: windowState() });
      return;
    }
    send({ ev: "value", id: c.id, value: toPlain(readProperty(c.global, c.name)) });
  },
  // Raises a callback inside the window, as its markup would (the contract
  // test learns arities and argument types from what the toolkit refuses).
  invoke: (c) => {
    const args = Array.isArray(c.args) ? c.args : [];
    const result =
      c.global === undefined ? instance.invoke(c.name, args) : instance.invokeGlobal(c.global, c.name, args);
    send({ ev: "value", id: c.id, value: toPlain(result) });
  },
  sync: (c) => {
    napi.processEvents();
    flushChanges();
    send({ ev: "synced", id: c.id });
  },
  pace: (c) => {
    const ms = c.ms;
    if (!Number.isInteger(ms) || (ms !== 0 && (ms < minPaceMs || ms > maxPaceMs)))
      throw new Error(`pace must be 0 or from ${minPaceMs} to ${maxPaceMs} ms`);
    fixedPaceMs = ms === 0 ? null : ms;
    stir();
    schedule();
  },
  quit: () => finish(),
};

function handle(line) {
  let command;
  try {
    command = JSON.parse(line);
  } catch {
    fail("not a JSON line");
    return;
  }
  if (command === null || typeof command !== "object" || typeof command.op !== "string") {
    fail("a command needs an op");
    return;
  }
  const handler = Object.hasOwn(handlers, command.op) ? handlers[command.op] : undefined;
  if (handler === undefined) {
    fail(`unknown op ${command.op}`, command.op);
    return;
  }
  const beforeLoad = ["prepare", "load", "quit", "sync"];
  if (instance === null && !beforeLoad.includes(command.op)) {
    fail("nothing loaded", command.op);
    return;
  }
  try {
    handler(command);
  } catch (error) {
    fail(String(error?.message ?? error), command.op, typeof command.id === "number" ? command.id : undefined);
  }
}

let pending = "";
let skipping = false;

function onInput(chunk) {
  pending += chunk;
  let end;
  while ((end = pending.indexOf("\n")) >= 0) {
    const line = pending.slice(0, end);
    pending = pending.slice(end + 1);
    if (skipping) {
      skipping = false;
      continue;
    }
    if (Buffer.byteLength(line) > maxLineBytes) {
      fail("line too long");
      continue;
    }
    if (line.trim() !== "") handle(line);
  }
  if (Buffer.byteLength(pending) > maxLineBytes) {
    fail("line too long");
    pending = "";
    skipping = true;
  }
  // Let Slint apply the input at once instead of at the next tick.
  stir();
  napi.processEvents();
  stepWholeRepaint();
  flushChanges();
  schedule();
}

let timer = null;
let timerMs = 0;
let finished = false;
// The tick the parent fixed (null: the process's own pace).
let fixedPaceMs = null;
let lastActivity = Date.now();

// Something came in or went out: the window is in use.
function stir() {
  lastActivity = Date.now();
}

// Nothing came in or went out for a while, on the process's own pace.
function quiet() {
  return fixedPaceMs === null && settleUntil === 0 && Date.now() - lastActivity > quietAfterMs;
}

function tickMs() {
  if (fixedPaceMs !== null) return fixedPaceMs;
  return quiet() ? quietTickMs : activeTickMs;
}

// Quiet, the window is looked at for its own writes on every few ticks
// only: reading every property is most of a tick's cost. The first write
// found puts the window back in use.
const quietLookEvery = 4;
let quietTicks = 0;

function tick() {
  settle();
  napi.processEvents();
  stepWholeRepaint();
  if (!quiet() || ++quietTicks % quietLookEvery === 0) flushChanges();
  schedule();
}

// Restarts the timer when the pace changed. Ticks only once a root is
// loaded: a process started ahead of its window waits on its input without
// waking.
function schedule() {
  if (finished || instance === null) return;
  const ms = tickMs();
  if (timer !== null && ms === timerMs) return;
  if (timer !== null) clearInterval(timer);
  timerMs = ms;
  timer = setInterval(tick, ms);
}

function finish() {
  finished = true;
  if (timer !== null) clearInterval(timer);
  timer = null;
  process.stdin.pause();
  process.stdout.write("", () => process.exit(0));
}

napi.setQuitOnLastWindowClosed(false);
process.stdin.setEncoding("utf8");
process.stdin.on("data", onInput);
process.stdin.on("end", finish);
process.stdout.on("error", () => process.exit(0));
