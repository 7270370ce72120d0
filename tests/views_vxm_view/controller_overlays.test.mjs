// The three surfaces over the controller page, by real clicks: the
// MIDI-learn overlay the host raises, the help popup of the footer buttons
// and the selection list, alone and stacked.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { until } from "../support/slint/harness.mjs";
import { colour, entry, near, shownWindow } from "./controller_window.mjs";

const width = 900;
const height = 700;

// Footer buttons: V-PORTS ends 16 px from the right, VEXO UNITS 12 px left of it.
const portsButton = [width - 16 - 50, height - 28];
const unitsButton = [width - 16 - 100 - 12 - 60, height - 28];
const serverCard = [120, 90];
// A spot of plain page ground (left of the key cards, above the matrix).
const ground = [40, 300];
// Inside the help card's top band: the 400 px card, not the 370 px one.
const tallCardBand = [width / 2 - 190, (height - 400) / 2 + 6];
const shortCardBand = [width / 2 - 190, (height - 370) / 2 + 6];

describe("controller window: overlays", async () => {
  const screen = await shownWindow(width, height);
  await screen.setList("midi-ports-in", ["in A", "in B"]);
  await screen.setEntries([entry(1, { enabled: true })]);
  const [top0] = await until(() => {
    const tops = screen.cardTops();
    return tops.length === 1 ? tops : null;
  }, "one card");
  const field = [screen.matrixLeft() + 60, top0 + 82]; // MIDI IN of the card
  const firstOption = [screen.matrixLeft() + 40, top0 + 67 + 32 + 16];

  const pixelAt = ([x, y]) => screen.pixels()(x, y);
  const dimmed = () => {
    const p = pixelAt(ground);
    return p !== colour.page && near(p, 0x04080d, 6);
  };
  const helpShown = (band) => pixelAt(band) === colour.surface;
  const listShown = () => near(pixelAt([field[0] - 40, top0 + 67 + 32 + 3]), colour.raised, 4);

  /** The CANCEL button's middle: the raised run down the card's centre line. */
  function cancelButton() {
    const pixel = screen.pixels();
    const run = [];
    for (let y = (height - 160) / 2; y < (height + 160) / 2; ++y) {
      const p = pixel(width / 2 - 50, y);
      if (p === colour.raised || p === colour.hovered) run.push(y);
    }
    return run.length > 20 ? [width / 2 - 50, Math.round((run[0] + run.at(-1)) / 2)] : null;
  }

  async function learn(active) {
    await screen.set("midi-learn-active", active);
    await screen.set("midi-learn-target", active ? "TOGGLE DAW" : "");
    await until(() => dimmed() === active, `learn overlay ${active ? "shown" : "gone"}`);
  }

  test("the learn overlay swallows clicks; CANCEL raises cancel-midi-learn once per click", async () => {
    await learn(true);
    const mark = screen.mark();
    await screen.click(...serverCard);
    await screen.click(...ground);
    await screen.click(...portsButton);
    const cancel = await until(cancelButton, "CANCEL found");
    await screen.click(...cancel);
    await screen.click(...cancel);
    await until(() => screen.callbacksSince(mark).length >= 2, "two callbacks");
    await screen.bridge.sync();
    assert.deepEqual(screen.callbacksSince(mark), [["cancel-midi-learn"], ["cancel-midi-learn"]]);
    assert.ok(!helpShown(shortCardBand), "the help button under the overlay opened nothing");
    assert.ok(dimmed(), "the host alone ends the overlay");
    await learn(false);
  });

  test("the footer help buttons open their popups, a click anywhere closes them", async () => {
    const cases = [
      ["VEXO UNITS", unitsButton, tallCardBand, true],
      ["V-PORTS", portsButton, shortCardBand, false],
    ];
    for (const [name, button, band, tall] of cases) {
      const mark = screen.mark();
      await screen.click(...button);
      await until(() => helpShown(band), `${name}: popup shown`);
      assert.equal(helpShown(tallCardBand), tall, `${name}: card height`);
      // The other help button lies under the popup: the click only closes it.
      await screen.click(...(button === unitsButton ? portsButton : unitsButton));
      await until(() => !helpShown(band) && pixelAt(ground) === colour.page, `${name}: closed`);
      assert.deepEqual(screen.callbacksSince(mark), [], `${name}: no callback`);
    }
    // A click on the card's text closes it too.
    await screen.click(...unitsButton);
    await until(() => helpShown(tallCardBand), "popup again");
    await screen.click(width / 2, height / 2);
    await until(() => pixelAt(ground) === colour.page, "closed by its text");
  });

  test("with the list open a help button only closes the list", async () => {
    await screen.click(...field);
    await until(listShown, "list open");
    await screen.click(...unitsButton);
    await until(() => !listShown(), "list closed");
    assert.ok(!helpShown(tallCardBand), "no popup yet");
    await screen.click(...unitsButton);
    await until(() => helpShown(tallCardBand), "popup on the second click");
    await screen.click(...ground);
    await until(() => pixelAt(ground) === colour.page, "popup closed");
  });

  test("the help popup lies over the learn overlay and uncovers it when closed", async () => {
    await screen.click(...unitsButton);
    await until(() => helpShown(tallCardBand), "popup");
    await screen.set("midi-learn-active", true);
    const mark = screen.mark();
    // CANCEL's place is under the popup's card: the click closes the popup.
    const cancelPlace = [width / 2 - 50, height / 2 + 50];
    await screen.click(...cancelPlace);
    await until(() => !helpShown(tallCardBand), "popup closed");
    assert.deepEqual(screen.callbacksSince(mark), []);
    const cancel = await until(cancelButton, "CANCEL uncovered");
    await screen.click(...cancel);
    assert.deepEqual(await screen.callback("cancel-midi-learn", mark), []);
    await learn(false);
  });

  test("the list lies over the learn overlay and still takes a pick", async () => {
    await screen.click(...field);
    await until(listShown, "list open");
    await screen.set("midi-learn-active", true);
    const mark = screen.mark();
    await screen.click(...firstOption);
    assert.deepEqual(await screen.callback("mapping-field-changed", mark), [0, "midiIn", "in A"]);
    await until(() => !listShown() && dimmed(), "list gone, learn overlay seen");
    const cancel = await until(cancelButton, "CANCEL");
    await screen.click(...cancel);
    await screen.callback("cancel-midi-learn", mark);
    await learn(false);
  });
});
