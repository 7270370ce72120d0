// Pictures of the external-controller window for a look (not a test): both
// modes with folded and expanded cards, the selection list, the MIDI-learn
// overlay and each help popup, at the view's default size.
//
//   tests/support/with_xvfb.sh node tests/views_vxm_view/controller_gallery.mjs [FOLDER]
//
// FOLDER defaults to build/gallery/controller. The markup and the
// interpreter come from the default build's share folder unless
// VEXO_SLINT_SHARE names another.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repository = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
process.env.VEXO_SLINT_SHARE ??= join(repository, "build", "default", "share", "vexo", "slint");

const { heldClick, until } = await import("../support/slint/harness.mjs");
const { colour, entry, shownWindow } = await import("./controller_window.mjs");

const folder = resolve(process.argv[2] ?? join(repository, "build", "gallery", "controller"));
mkdirSync(folder, { recursive: true });
const width = 1200;
const height = 800;
const screen = await shownWindow(width, height, { inTest: false });

function shoot(name) {
  const file = join(folder, `${name}.png`);
  execFileSync("sh", ["-c", 'xwd -id "$1" -silent | /usr/bin/convert xwd:- "$2"', "shoot", screen.window, file]);
  console.log(file);
}

/** Lets animations end and the pointer rest off every hover look. */
async function settle() {
  await screen.pointerAway();
  await new Promise((done) => setTimeout(done, 400)); // longest animation is 200 ms
}

await screen.setList("midi-ports-in", ["system:capture_midi_1", "a2j:Surface [20] (capture): Port 1", "vexo:daw_out"]);
await screen.setList("midi-ports-out", ["system:playback_midi_1", "a2j:Surface [20] (playback): Port 1", "vexo:daw_in"]);
await screen.setList("protocols", ["HUI", "Mackie Control"]);
await screen.set("daw-toggle-key", "NOTE 91 CH 1");
await screen.setEntries([
  entry(1, { enabled: true, portSet: true, midiIn: "system:capture_midi_1", midiOut: "system:playback_midi_1" }),
  entry(2),
  entry(3, { portSet: true, midiIn: "vexo:daw_out", protocol: "Mackie Control" }),
]);
await screen.set("mapping-count", 3);

for (const mode of [0, 1]) {
  await screen.set("mode", mode);
  await settle();
  shoot(`mode${mode}_cards`);
}

// The list of the first card's MIDI IN field (mode 1 still set).
const [top0] = await until(() => {
  const tops = screen.cardTops();
  return tops.length > 0 ? tops : null;
}, "cards shown");
await heldClick(screen.matrixLeft() + 60, top0 + 82);
await settle();
shoot("selection_list");
await heldClick(width - 30, 20);

await screen.set("midi-learn-active", true);
await screen.set("midi-learn-target", "TOGGLE DAW");
await settle();
shoot("midi_learn");
await screen.set("midi-learn-active", false);

const helpButtons = [
  ["help_units", width - 16 - 100 - 12 - 60],
  ["help_ports", width - 16 - 50],
];
for (const [name, x] of helpButtons) {
  await heldClick(x, height - 28);
  await until(() => screen.pixels()(40, 300) !== colour.page, `${name} shown`);
  await settle();
  shoot(name);
  await heldClick(40, 300);
  await until(() => screen.pixels()(40, 300) === colour.page, `${name} closed`);
}
await screen.bridge.close();
process.exit(0);
