// The live home screen in a real browser: the demo player plays a small
// playlist, `widget-host serve` shows the widgets, and Chromium taps them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  TestProcess,
  chromiumArgs,
  executables,
  findChromium,
  missingPrerequisite,
  removeOnExit,
  waitFor,
} from "./harness.mjs";

const kTracks = [
  { title: "Glass Harbour", artist: "Northway Atlas", album: "Tidelines", duration: 200 },
  { title: "Copper Lanterns", artist: "Northway Atlas", album: "Tidelines", duration: 210 },
  { title: "Static Orchard", artist: "Vell Morrow", album: "Quiet Engines", duration: 190 },
];
const kDeepLink = "myapp://now-playing";
const kMedium = "systemMedium";

const missing = missingPrerequisite();
if (missing && process.env.CI === "true") {
  // CI must run this test, not pass it by skipping.
  throw new Error(`browser test cannot run: ${missing}`);
}

describe("home screen in Chromium", { skip: missing ?? false, timeout: 60_000 }, () => {
  let root;
  let player;
  let host;
  let browser;
  let page;
  let baseURL;

  const transcripts = () => [player, host].filter(Boolean).map((p) => p.transcript()).join("\n");
  const state = async () => {
    const response = await fetch(new URL("/state", baseURL));
    assert.equal(response.status, 200, "GET /state");
    return response.json();
  };
  const logTexts = () => page.locator("#log li").allTextContents();
  const mediumButtons = async () => (await state()).buttons?.[kMedium] ?? [];

  // Ends everything started here; idempotent. Node 18's runner skips after hooks
  // when a before hook fails, so the before hook calls it on failure too.
  const endAll = async () => {
    await browser?.close().catch(() => {});
    await host?.stop();
    await player?.stop();
    if (root) await rm(root, { recursive: true, force: true });
  };

  // Starts the player, the server and Chromium, and opens the page.
  const start = async () => {
    const { widgetHost, demoPlayer, extension } = executables();
    // A short path: the intent socket lives under the device root and Unix socket paths are short.
    root = removeOnExit(await mkdtemp(join(tmpdir(), "md-browser-")));
    const playlist = join(root, "playlist.json");
    await writeFile(playlist, JSON.stringify({ tracks: kTracks }));
    const env = { MELODRIFT_DEVICE_ROOT: root, MELODRIFT_WIDGET_EXTENSION: extension };

    player = new TestProcess("demo-player", demoPlayer, ["run", "--playlist", playlist, "--root", root], env);
    // It prints this once its intent socket listens and the first track is published.
    await player.line(/^demo-player: playing /, 10_000);

    host = new TestProcess("widget-host", widgetHost, ["serve", "--root", root, "--host", "127.0.0.1", "--port", "0"], env);
    // The address carries the run's secret, which the page keeps in a cookie for its taps.
    const serving = await host.line(/^serving http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/, 10_000);
    baseURL = serving.slice("serving ".length);

    const { chromium } = await import("playwright-core");
    browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs(), timeout: 20_000 });
    page = await browser.newPage();
    page.setDefaultTimeout(10_000);
    await page.goto(baseURL);
    // The page loads its pictures once /state answers; wait for the medium one.
    await page.waitForFunction((id) => document.getElementById(id)?.dataset.loaded, `widget-${kMedium}`);
  };

  before(async () => {
    try {
      await start();
    } catch (error) {
      await endAll();
      throw error;
    }
  }, { timeout: 45_000 });

  after(endAll, { timeout: 20_000 });

  test("the medium widget's next button skips to the second track", async () => {
    const title = page.locator("#now-playing-title");
    await waitFor(() => `the first title\n${transcripts()}`, async () => (await title.textContent({ timeout: 500 })) === kTracks[0].title);

    const img = page.locator(`#widget-${kMedium}`);
    const size = await img.evaluate((element) => ({
      width: element.getBoundingClientRect().width,
      height: element.getBoundingClientRect().height,
      pixels: element.naturalWidth,
    }));
    // Drawn at half its pixel size: one CSS pixel is one point.
    assert.equal(size.width * 2, size.pixels, "the medium widget is shown at its point size");

    const buttons = await mediumButtons();
    const next = buttons.find((button) => button.intent === "SkipNextIntent");
    assert.ok(next, `no SkipNextIntent button on ${kMedium}: ${JSON.stringify(buttons)}`);
    for (const button of buttons) {
      // Points, not pixels: every button lies inside the widget.
      assert.ok(button.x >= 0 && button.y >= 0 && button.width > 0 && button.height > 0, JSON.stringify(button));
      assert.ok(button.x + button.width <= size.width + 0.5, `${JSON.stringify(button)} beyond ${size.width} pt`);
      assert.ok(button.y + button.height <= size.height + 0.5, `${JSON.stringify(button)} beyond ${size.height} pt`);
    }

    await img.click({ position: { x: next.x + next.width / 2, y: next.y + next.height / 2 } });
    await waitFor(() => `the second title\n${transcripts()}`, async () => (await title.textContent({ timeout: 500 })) === kTracks[1].title);
    const log = await logTexts();
    assert.ok(log.some((text) => text.includes("intent SkipNextIntent: delivered")), log.join("\n"));
  });

  test("a tap on the medium widget's artwork opens the deep link", async () => {
    const img = page.locator(`#widget-${kMedium}`);
    const box = await img.boundingBox();
    // The cover-art tile fills the left of the medium widget.
    const point = { x: box.width * 0.15, y: box.height / 2 };
    const inside = (await mediumButtons()).filter(
      (b) => point.x >= b.x && point.x <= b.x + b.width && point.y >= b.y && point.y <= b.y + b.height,
    );
    assert.deepEqual(inside, [], "the artwork point must lie outside every button");

    const before = (await logTexts()).filter((text) => text.includes(kDeepLink)).length;
    await img.click({ position: point });
    const entry = await waitFor(() => `a deep-link log entry\n${transcripts()}`, async () => {
      const found = (await logTexts()).filter((text) => text.includes(kDeepLink));
      return found.length > before ? found[0] : undefined;
    });
    assert.match(entry, /deep link myapp:\/\/now-playing: delivered/);
    // A deep link changes nothing in the player.
    assert.equal(await page.locator("#now-playing-title").textContent(), kTracks[1].title);
  });

  test("the live bar advances on its own between pictures", async () => {
    // Reads the picture the page shows into a canvas and finds the progress bar:
    // the row with the most accent-blue (#0A84FF) pixels, the fill, on a grey track.
    const measure = () =>
      page.evaluate((id) => {
        const img = document.getElementById(id);
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const context = canvas.getContext("2d");
        context.drawImage(img, 0, 0);
        const { data, width, height } = context.getImageData(0, 0, canvas.width, canvas.height);
        const at = (x, y) => data.subarray((y * width + x) * 4, (y * width + x) * 4 + 3);
        const accent = ([r, g, b]) => b > 190 && r < 90 && g > 90 && g < 180;
        let best = { y: -1, fill: 0, first: -1 };
        for (let y = 0; y < height; y += 1) {
          let fill = 0;
          let first = -1;
          for (let x = 0; x < width; x += 1) {
            if (accent(at(x, y))) {
              fill += 1;
              if (first < 0) first = x;
            }
          }
          if (fill > best.fill) best = { y, fill, first };
        }
        if (best.y < 0) return { loaded: img.dataset.loaded, fill: 0, track: 0 };
        // The track runs on from the fill until the black background.
        let end = best.first;
        while (end + 1 < width && Math.max(...at(end + 1, best.y)) > 25) end += 1;
        return { loaded: img.dataset.loaded, fill: best.fill, track: end - best.first + 1, row: best.y };
      }, `widget-${kMedium}`);

    // The second track began moments ago: wait for a picture whose fill shows.
    const first = await waitFor(async () => `a partly filled bar: ${JSON.stringify(await measure())}`,
      async () => {
        const sample = await measure();
        return sample.fill >= 2 && sample.track > sample.fill ? sample : undefined;
      }, { timeoutMs: 10_000, intervalMs: 250 });
    const firstAt = Date.now();

    // The page reloads its pictures every second; wait ~4 s of playback and a picture after it.
    const later = await waitFor("a later picture", async () => {
      if (Date.now() - firstAt < 4000) return undefined;
      const sample = await measure();
      return sample.loaded !== first.loaded ? sample : undefined;
    }, { timeoutMs: 10_000, intervalMs: 250 });
    const seconds = (Date.now() - firstAt) / 1000;

    assert.ok(later.fill > first.fill, `the fill grows: ${JSON.stringify({ first, later })}`);
    // Nearly the same pace as playback: the second track lasts 210 s.
    const grown = later.fill / later.track - first.fill / first.track;
    const expected = seconds / kTracks[1].duration;
    assert.ok(grown > expected / 3 && grown < expected * 2.5 + 2 / later.track,
      `fraction grew ${grown.toFixed(4)} in ${seconds.toFixed(1)} s, expected about ${expected.toFixed(4)}`);
  });

  test("the server stops cleanly on SIGTERM", async () => {
    const ended = await host.stop();
    assert.deepEqual(
      { code: ended.code, killedLate: ended.killedLate, leftovers: ended.leftovers },
      { code: 0, killedLate: false, leftovers: false },
      host.transcript(),
    );
  });
});
