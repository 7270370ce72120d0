// The workspace popup: who opened it, how a session is chosen, the ways
// out, and the card's size.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { until } from "../support/slint/harness.mjs";
import { MappingWindow, light, row, runs, session } from "./midi_mapping_window.mjs";

const sessions = (count) => Array.from({ length: count }, (_, i) => session(`Set ${i}`, `/sessions/set${i}.joxp`));

/**
 * The card as [x, y, width, height], from its header colour and its footer
 * colour (the panel's own header and footer touch the window's edges, and
 * the backdrop dims them while the popup is open).
 */
function card(window) {
  const at = window.pixels();
  const middle = Math.round(window.width / 2);
  const headers = runs(at, middle, 0, window.height, (c) => c === light.background).filter(([top]) => top > 0);
  const footers = runs(at, middle, 0, window.height, (c) => c === light.bar).filter(([top, h]) => top + h < window.height);
  if (headers.length === 0 || footers.length === 0) return null;
  const top = headers[0][0];
  const last = footers[footers.length - 1];
  const across = runs((x, y) => at(y, x), top + 10, 0, window.width, (c) => c === light.background);
  return [across[0][0], top, across[0][1], last[0] + last[1] - top];
}

const popupOpen = (window) => window.bridge.get("workspace-popup-open");

// Footer buttons, 16 px in from the card's sides and centred in the 56 px footer.
function footerButton(box, which) {
  const [x, y, width, height] = box;
  const centreY = y + height - 28;
  return which === "back" ? [x + 16 + 40, centreY] : [x + width - 16 - 65, centreY];
}

describe("the workspace popup", async () => {
  const window = new MappingWindow();
  before(async () => {
    await window.open();
    await window.set("mode", 1);
    await window.setRows([row("1", "1", "", "", ""), row("1", "2", "", "", ""), row("1", "3", "", "", "")]);
    await window.setSessions(sessions(3));
  });
  after(() => window.close());

  async function openFromRow(index) {
    const boxes = await until(() => (window.surfaces().length === 3 ? window.surfaces() : null), "rows");
    const { columnX, column } = window.grid();
    const from = window.mark();
    await window.click(columnX(2) + column / 2, boxes[index][0] - 2 + 23);
    assert.deepEqual(await window.callback("open-workspace-popup", from), [index]);
    assert.equal(await popupOpen(window), true);
    return until(() => card(window), "the card shown");
  }

  // A session row: 20 px list padding, rows 64 high with 12 between.
  const sessionRow = (box, i) => [box[0] + 20 + 60, box[1] + 56 + 20 + i * 76 + 32];
  const selectButton = (box, i) => [box[0] + box[2] - 20 - 16 - 40, box[1] + 56 + 20 + i * 76 + 32];

  for (const [how, place] of [["its row", sessionRow], ["SELECT", selectButton]]) {
    test(`a session chosen by ${how} goes to the row that opened the popup`, async () => {
      const box = await openFromRow(2);
      const from = window.mark();
      await window.click(...place(box, 1));
      assert.deepEqual(await window.callback("workspace-selected", from), [2, "/sessions/set1.joxp"]);
      assert.equal(await popupOpen(window), false);
      await until(() => card(window) === null, "the card gone");
      // popup-row is -1 again: a popup the program opens works for no row.
      await window.set("workspace-popup-open", true);
      const again = await until(() => card(window), "the card again");
      const otherFrom = window.mark();
      await window.click(...footerButton(again, "other"));
      assert.deepEqual(await window.callback("open-other-workspace", otherFrom), [-1]);
    });
  }

  test("OPEN OTHER passes the row and closes", async () => {
    const box = await openFromRow(1);
    const from = window.mark();
    await window.click(...footerButton(box, "other"));
    assert.deepEqual(await window.callback("open-other-workspace", from), [1]);
    assert.equal(await popupOpen(window), false);
  });

  for (const [how, place] of [
    ["the backdrop", () => [10, window.height / 2]],
    ["BACK", (box) => footerButton(box, "back")],
    ["the close button", (box) => [box[0] + box[2] - 16 - 16, box[1] + 28]],
  ]) {
    test(`${how} closes with no callback, and the window's own close reaches its state`, async () => {
      const box = await openFromRow(0);
      const from = window.mark();
      await window.click(...place(box));
      await window.bridge.next((e) => e.ev === "changed" && e.name === "workspace-popup-open" && e.value === false, "closed", from);
      await window.bridge.sync();
      assert.deepEqual(window.callbacks(from), []);
      await until(() => card(window) === null, "the card gone");
    });
  }

  test("a click on the card outside its buttons does nothing", async () => {
    const box = await openFromRow(0);
    const from = window.mark();
    await window.click(box[0] + box[2] / 2, box[1] + box[3] - 28);
    await window.bridge.sync();
    assert.deepEqual(window.callbacks(from), []);
    assert.equal(await popupOpen(window), true);
    await window.click(10, window.height / 2); // the backdrop: popup-row back to -1
    await until(async () => !(await popupOpen(window)), "closed");
  });

  test("a popup the program opened passes row -1", async () => {
    await window.set("workspace-popup-open", true);
    const box = await until(() => card(window), "the card shown");
    const from = window.mark();
    await window.click(...sessionRow(box, 0));
    assert.deepEqual(await window.callback("workspace-selected", from), [-1, "/sessions/set0.joxp"]);
  });
});

// Card sizes: with no session the list keeps the empty box's 100 px.
const cards = [
  { sessions: 0, width: 600, height: 700, card: [552, 212] },
  { sessions: 3, width: 600, height: 700, card: [552, 380] },
  { sessions: 6, width: 600, height: 700, card: [552, 608] },
  { sessions: 7, width: 600, height: 700, card: [552, 608] },
  { sessions: 6, width: 600, height: 500, card: [552, 452] },
  { sessions: 3, width: 400, height: 500, card: [352, 380] },
  { sessions: 3, width: 900, height: 500, card: [560, 380] },
];

for (const size of cards) {
  describe(`a card with ${size.sessions} sessions in ${size.width} x ${size.height}`, async () => {
    const window = new MappingWindow(size.width, size.height);
    before(async () => {
      await window.open();
      await window.setSessions(sessions(size.sessions));
      await window.set("workspace-popup-open", true);
    });
    after(() => window.close());

    test("is centred with the size of the rule", async () => {
      const [x, y, width, height] = await until(() => card(window), "the card shown");
      assert.ok(Math.abs(width - size.card[0]) <= 3, `width ${width}`);
      assert.ok(Math.abs(height - size.card[1]) <= 3, `height ${height}`);
      assert.ok(Math.abs(x - (size.width - size.card[0]) / 2) <= 2, `x ${x}`);
      assert.ok(Math.abs(y - (size.height - size.card[1]) / 2) <= 2, `y ${y}`);
    });

    if (size.sessions === 0) {
      test("shows the empty box whole, with no scrollbar", async () => {
        const [x, y, width] = await until(() => card(window), "the card shown");
        const at = window.pixels();
        const box = runs(at, x + 30, y + 56, y + 212 - 56, (c) => c === 0x16202e);
        assert.equal(box.length, 1, JSON.stringify(box));
        assert.ok(Math.abs(box[0][0] - (y + 56 + 20)) <= 2 && Math.abs(box[0][1] - 60) <= 2, JSON.stringify(box));
        assert.equal(at(x + width - 7, y + 56 + 50), light.card, "no track");
      });
    }
  });
}
