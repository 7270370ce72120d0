// Pictures of the MIDI mapping window as the interpreter draws it: both
// modes, an open drop-down, the workspace popup with no and with seven
// sessions, and the dark palette. Needs an X display (under Xvfb:
// tests/support/with_xvfb.sh node scripts/midi_mapping_gallery.mjs [FOLDER]);
// the pictures go to FOLDER (default build/gallery/midi_mapping).
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repository = resolve(dirname(fileURLToPath(import.meta.url)), "..");
process.env.VEXO_SLINT_SHARE ??= join(repository, "build", "default", "share", "vexo", "slint");
const folder = resolve(process.argv[2] ?? join(repository, "build", "gallery", "midi_mapping"));
mkdirSync(folder, { recursive: true });

const { until } = await import(join(repository, "tests", "support", "slint", "harness.mjs"));
const { MappingWindow, row, session } = await import(join(repository, "tests", "views_vxm_view", "midi_mapping_window.mjs"));

const parameterRows = [row("1", "7", "Gain"), row("1", "10", "High Pass"), row("2", "74", "Drive")];
const workspaceRows = [row("1", "0", "", "/sessions/Live.joxp", "Live"), row("1", "1", "", "/sessions/Mix B.joxp", "")];
const sessions = (count) => Array.from({ length: count }, (_, i) => session(`Session ${i + 1}`, `/sessions/s${i + 1}.joxp`));

async function picture(name, prepare) {
  const window = await new MappingWindow(600, 500).open();
  try {
    await prepare(window);
    await window.bridge.sync();
    await new Promise((done) => setTimeout(done, 400)); // colour animations run 100 to 200 ms
    const file = join(folder, `${name}.png`);
    execFileSync("sh", ["-c", 'xwd -id "$1" -silent | /usr/bin/convert xwd:- "$2"', "sh", window.id, file]);
    console.log(file);
  } finally {
    await window.close();
  }
}

await picture("parameter_mode", (w) => w.setRows(parameterRows));
await picture("workspace_mode", async (w) => {
  await w.set("mode", 1);
  await w.setRows(workspaceRows);
});
await picture("open_dropdown", async (w) => {
  await w.setRows(parameterRows);
  await w.setList("available-params", ["Gain", "High Pass", "Drive", "Mix", "Output"]);
  const [first] = await until(() => (w.surfaces().length === 3 ? w.surfaces() : null), "rows");
  const { columnX } = w.grid();
  await w.click(columnX(2) + 20, first[0] - 2 + 23);
  await until(() => w.bridge.events.some((e) => e.ev === "callback" && e.name === "request-params"), "the list asked for");
});
await picture("workspace_popup_empty", async (w) => {
  await w.set("mode", 1);
  await w.set("workspace-popup-open", true);
});
await picture("workspace_popup_seven", async (w) => {
  await w.set("mode", 1);
  await w.setSessions(sessions(7));
  await w.set("workspace-popup-open", true);
});
await picture("dark_parameter_mode", async (w) => {
  await w.setDark(true);
  await w.setRows(parameterRows);
});
await picture("dark_workspace_popup", async (w) => {
  await w.setDark(true);
  await w.set("mode", 1);
  await w.setSessions(sessions(3));
  await w.set("workspace-popup-open", true);
});
