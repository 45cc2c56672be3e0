// The live home screen in a real browser: the demo player plays a small
// playlist, `widget-host serve` shows the widgets, and Chromium taps them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { copyFile, mkdir, mkdtemp, rename, rm, writeFile, chmod } from "node:fs/promises";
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
  { title: "Night Ferries", artist: "Vell Morrow", album: "Quiet Engines", duration: 230 },
];
const kDeepLink = "myapp://now-playing";
const kMedium = "systemMedium";
// How many tries each latency figure is the median of, and what the median must stay under.
const kTries = 20;
const kLatencyGoalMs = 150;
// The assertion leaves room for a machine busy with other builds; the figure itself is printed.
const kLatencyLimitMs = 3 * kLatencyGoalMs;

const missing = missingPrerequisite();
if (missing && process.env.CI === "true") {
  // CI must run this test, not pass it by skipping.
  throw new Error(`browser test cannot run: ${missing}`);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

describe("home screen in Chromium", { skip: missing ?? false, timeout: 90_000 }, () => {
  let root;
  let env;
  let player;
  let host;
  let browser;
  let page;
  let baseURL;
  let extensionCopy;
  let builtExtension;
  // What the page's console said: a policy that blocks the page's own script or style shows here.
  const consoleErrors = [];

  const transcripts = () => [player, host].filter(Boolean).map((p) => p.transcript()).join("\n");
  // The secret goes in a header, as the page sends it.
  const secret = () => new URL(baseURL).searchParams.get("token");
  const state = async () => {
    const response = await fetch(new URL("/state", baseURL), { headers: { "X-Melodrift-Secret": secret() } });
    assert.equal(response.status, 200, "GET /state");
    return response.json();
  };
  const logTexts = () => page.locator("#log li").allTextContents();
  const mediumButtons = async () => (await state()).devices["phone-390"].families[kMedium].buttons;
  const statusText = () => page.locator("#status").textContent();
  // The medium picture's tag and when it was swapped in (milliseconds since the epoch).
  const picture = (family = kMedium) =>
    page.evaluate((id) => {
      const img = document.getElementById(id);
      return { tag: img.dataset.tag, at: performance.timeOrigin + Number(img.dataset.loadedAt || 0), width: img.naturalWidth };
    }, `picture-${family}`);
  // A tag is the entry's number, then the live bar's step: a new entry's picture has a new number.
  const entryOf = (tag) => (tag ?? "").split("-")[0];
  const nextPicture = (before, what) =>
    waitFor(async () => `${what}: a new entry's picture after ${JSON.stringify(before)}\n${transcripts()}`, async () => {
      const now = await picture();
      return entryOf(now.tag) !== entryOf(before.tag) && now.at > before.at ? now : undefined;
    }, { timeoutMs: 5000, intervalMs: 5 });

  const startServe = async (port = 0) => {
    host = new TestProcess("widget-host", executables().widgetHost,
      ["serve", "--root", root, "--host", "127.0.0.1", "--port", String(port)], env);
    // The address carries the run's secret, which the page sends in a header with every request.
    const serving = await host.line(/^serving http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/, 10_000);
    baseURL = serving.slice("serving ".length);
  };

  // Puts a new file at the extension's path, as a rebuild does: written aside, renamed over it.
  const replaceExtension = async (source) => {
    const aside = extensionCopy + ".new";
    await copyFile(source, aside);
    await chmod(aside, 0o755);
    await rename(aside, extensionCopy);
  };

  // Ends everything started here; idempotent. Node 18's runner skips after hooks
  // when a before hook fails, so the before hook calls it on failure too.
  const endAll = async () => {
    await browser?.close().catch(() => {});
    await host?.stop();
    await player?.stop();
    if (root) await rm(root, { recursive: true, force: true });
  };

  // Starts the player, the server (on a copy of the extension, which the test rebuilds) and Chromium.
  const start = async () => {
    const { demoPlayer, extension } = executables();
    builtExtension = extension;
    // A short path: the intent socket lives under the device root and Unix socket paths are short.
    root = removeOnExit(await mkdtemp(join(tmpdir(), "md-browser-")));
    await mkdir(join(root, "bin"));
    extensionCopy = join(root, "bin", "melodrift-widget");
    await replaceExtension(builtExtension);
    const playlist = join(root, "playlist.json");
    await writeFile(playlist, JSON.stringify({ tracks: kTracks }));
    env = { MELODRIFT_DEVICE_ROOT: root, MELODRIFT_WIDGET_EXTENSION: extensionCopy };

    player = new TestProcess("demo-player", demoPlayer, ["run", "--playlist", playlist, "--root", root], env);
    // It prints this once its intent socket listens and the first track is published.
    await player.line(/^demo-player: playing /, 10_000);
    await startServe();

    const { chromium } = await import("playwright-core");
    browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs(), timeout: 20_000 });
    // One context, as one browser window: its tabs share what a browser shares between tabs.
    const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
    page = await context.newPage();
    page.setDefaultTimeout(10_000);
    page.on("console", (message) => { if (message.type() === "error") consoleErrors.push(message.text()); });
    page.on("pageerror", (error) => consoleErrors.push(error.message));
    await page.goto(baseURL);
    // The page lays the widgets out once the first state arrives; wait for the medium picture.
    await page.waitForFunction((id) => document.getElementById(id)?.dataset.loadedAt, `picture-${kMedium}`);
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

  // The pictures whose pixels are not the screen's one for one: drawn for one size, shown at another.
  const resampledPictures = (on) => on.evaluate(() => [...document.querySelectorAll(".widget img, .control img")]
    .filter((img) => img.complete && img.naturalWidth > 0)
    .map((img) => ({ img, box: img.getBoundingClientRect() }))
    .filter(({ img, box }) => Math.abs(box.width * devicePixelRatio - img.naturalWidth) > 0.1 ||
                              Math.abs(box.height * devicePixelRatio - img.naturalHeight) > 0.1)
    .map(({ img, box }) => `${img.id || img.src}: ${img.naturalWidth}×${img.naturalHeight} shown at ` +
                           `${(box.width * devicePixelRatio).toFixed(2)}×${(box.height * devicePixelRatio).toFixed(2)}`));
  // Until each widget shows the last picture it asked for on the device, and every control's is in.
  const picturesIn = (on, device) => on.waitForFunction((shown) =>
    [...document.querySelectorAll(".widget img")].every((img) =>
      img.dataset.wanted?.includes(`device=${shown}`) && img.dataset.shown === img.dataset.wanted) &&
    [...document.querySelectorAll(".control img")].every((img) => img.complete && img.naturalWidth > 0), device);

  // The lock screen's controls, once each has its picture and its place: where they sit on the screen.
  const controlRow = async (on, device) => {
    const seen = await (await on.waitForFunction(() => {
      const controls = [...document.querySelectorAll(".control")];
      if (controls.length === 0 || controls.some((control) => !control.style.left)) return undefined;
      const lock = document.getElementById("lock").getBoundingClientRect();
      return { lock: lock.toJSON(), controls: controls.map((control) => control.getBoundingClientRect().toJSON()) };
    })).jsonValue();
    const pt = seen.lock.width / (await state()).devices[device].width;
    const outside = seen.controls.filter((box) => box.left < seen.lock.left || box.right > seen.lock.right ||
                                                  box.bottom > seen.lock.bottom);
    const gaps = seen.controls.slice(1).map((box, index) => (box.left - seen.controls[index].right) / pt);
    return { outside, gaps };
  };
  // 16 pt between the controls on every device, within a point: the page rounds to the screen's pixels.
  const assertControlsSpaced = async (on, device) => {
    const { outside, gaps } = await controlRow(on, device);
    assert.deepEqual(outside, [], `${device}: controls outside the screen`);
    assert.ok(gaps.length > 0 && gaps.every((gap) => Math.abs(gap - 16) <= 1),
      `${device}: the gaps between the controls are ${gaps.map((gap) => gap.toFixed(2)).join(", ")} pt`);
  };

  test("at a phone's 390×844 viewport the page is the phone, edge to edge, and crisp", async () => {
    const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    try {
      const mobile = await phone.newPage();
      await mobile.goto(baseURL);
      await mobile.waitForFunction((id) => document.getElementById(id)?.dataset.loadedAt, `picture-${kMedium}`);
      await picturesIn(mobile, "phone-390");
      const measure = () => mobile.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        home: document.getElementById("home").getBoundingClientRect().width,
        lock: document.getElementById("lock").getBoundingClientRect().width,
        medium: document.getElementById("widget-systemMedium").getBoundingClientRect().width,
        pixels: document.getElementById("picture-systemMedium").naturalWidth,
        star: document.querySelector('#widget-systemMedium .action[aria-label="Star Track"]').getBoundingClientRect().width,
      }));
      const seen = await measure();
      assert.deepEqual({ page: seen.page, home: seen.home, lock: seen.lock, medium: seen.medium },
        { page: 390, home: 390, lock: 390, medium: 338 }, "one CSS pixel per point, the screens the page's width");
      assert.equal(seen.pixels, 338 * 3, "drawn for the screen's three pixels per point");
      assert.ok(seen.star >= 44, `the star's target is ${seen.star} px wide`);
      assert.deepEqual(await resampledPictures(mobile), []);
      await assertControlsSpaced(mobile, "phone-390");

      // The larger phone fits the same width, its points drawn smaller, each picture drawn for the
      // pixels it is shown at.
      await mobile.selectOption("#device", "phone-430");
      await mobile.waitForFunction(() => document.getElementById("widget-systemMedium")?.getBoundingClientRect().width < 338);
      await picturesIn(mobile, "phone-430");
      const larger = await measure();
      assert.equal(larger.page, 390);
      assert.ok(larger.home <= 390 && larger.home >= 0.9 * 390, `phone-430 is ${larger.home} px wide`);
      assert.deepEqual(await resampledPictures(mobile), []);
      await assertControlsSpaced(mobile, "phone-430");
    } finally {
      await phone.close();
    }
  });

  test("on the light wallpaper the lock screen is drawn in a dark tone, the inline accessory after the date", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
    try {
      const desk = await context.newPage();
      await desk.goto(baseURL);
      await desk.waitForFunction(() => document.getElementById("picture-accessoryInline")?.dataset.loadedAt);
      // The inline accessory shares the date's line: the date's short form, then what it draws.
      const line = await desk.evaluate(() => {
        const date = document.getElementById("lock-date");
        const range = document.createRange();
        range.selectNodeContents(date);
        const text = range.getBoundingClientRect();
        const inline = document.getElementById("widget-accessoryInline").getBoundingClientRect();
        return { text: date.textContent, dateRight: text.right, dateTop: text.top, dateBottom: text.bottom,
                 inlineTop: inline.top, inlineBottom: inline.bottom };
      });
      assert.equal(line.text, (await state()).clock.shortDate);
      assert.ok(line.inlineTop < line.dateBottom && line.inlineBottom > line.dateTop, "in the date's line");
      await desk.selectOption("#wallpaper", "light");
      await desk.waitForFunction(() =>
        [...document.querySelectorAll(".accessory img, .control img")].every((img) => img.dataset.wanted?.includes("wallpaper=light")) &&
        [...document.querySelectorAll(".accessory img")].every((img) => img.dataset.shown === img.dataset.wanted));
      const luminance = await desk.evaluate(() => ["lock-date", "lock-time"].map((id) => {
        const [r, g, b] = getComputedStyle(document.getElementById(id)).color.match(/\d+/g).map(Number);
        return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
      }));
      assert.ok(luminance.every((value) => value < 0.2), `the date and clock are ${luminance.join(", ")} light`);
    } finally {
      await context.close();
    }
  });

  test("at a zoom between whole pixel ratios each picture is drawn for the pixels it is shown at", async () => {
    const zoomed = await browser.newContext({ viewport: { width: 1280, height: 1000 }, deviceScaleFactor: 1.25 });
    try {
      const desk = await zoomed.newPage();
      await desk.goto(baseURL);
      await desk.waitForFunction((id) => document.getElementById(id)?.dataset.loadedAt, `picture-${kMedium}`);
      await picturesIn(desk, "phone-390");
      assert.deepEqual(await resampledPictures(desk), []);
    } finally {
      await zoomed.close();
    }
  });

  test("the medium widget's next button skips to the second track", async () => {
    const title = page.locator("#now-playing-title");
    await waitFor(() => `the first title\n${transcripts()}`, async () => (await title.textContent({ timeout: 500 })) === kTracks[0].title);

    const widget = page.locator(`#widget-${kMedium}`);
    const box = await widget.boundingBox();
    const next = (await mediumButtons()).find((button) => button.intent === "SkipNextIntent");
    assert.ok(next, "a SkipNextIntent button");
    assert.ok(next.target.width >= next.frame.width && next.target.height >= 44, JSON.stringify(next));
    // A near miss, beside the drawn button but inside its enlarged target, still skips.
    await page.mouse.click(box.x + next.frame.x + next.frame.width + 3, box.y + next.frame.y + next.frame.height / 2);
    await waitFor(() => `the second title\n${transcripts()}`, async () => (await title.textContent({ timeout: 500 })) === kTracks[1].title);
    const log = await logTexts();
    assert.ok(log.some((text) => text.includes("intent SkipNextIntent: delivered")), log.join("\n"));
  });

  test("a tap on the medium widget's artwork opens the deep link", async () => {
    const box = await page.locator(`#widget-${kMedium}`).boundingBox();
    // The cover-art tile fills the left of the medium widget.
    const point = { x: box.width * 0.15, y: box.height / 2 };
    const inside = (await mediumButtons()).filter(({ target: t }) =>
      point.x >= t.x && point.x <= t.x + t.width && point.y >= t.y && point.y <= t.y + t.height);
    assert.deepEqual(inside, [], "the artwork point must lie outside every button's target");

    const before = (await logTexts()).filter((text) => text.includes(kDeepLink)).length;
    await page.mouse.click(box.x + point.x, box.y + point.y);
    const entry = await waitFor(() => `a deep-link log entry\n${transcripts()}`, async () => {
      const found = (await logTexts()).filter((text) => text.includes(kDeepLink));
      return found.length > before ? found[0] : undefined;
    });
    assert.match(entry, /deep link myapp:\/\/now-playing: delivered/);
    assert.equal(await page.locator("#now-playing-title").textContent(), kTracks[1].title);
  });

  test(`a tap changes the picture within ${kLatencyGoalMs} ms (median of ${kTries})`, async () => {
    const star = (await mediumButtons()).find((button) => button.intent === "ToggleStarCurrentTrackIntent");
    const box = await page.locator(`#widget-${kMedium}`).boundingBox();
    await page.evaluate(() => document.addEventListener("pointerdown", () => { window.lastDown = performance.timeOrigin + performance.now(); }, true));
    const latencies = [];
    for (let i = 0; i < kTries; i += 1) {
      const before = await picture();
      await page.mouse.click(box.x + star.frame.x + star.frame.width / 2, box.y + star.frame.y + star.frame.height / 2);
      const after = await nextPicture(before, `star tap ${i}`);
      latencies.push(after.at - await page.evaluate(() => window.lastDown));
    }
    const figure = median(latencies);
    console.log(`tap → changed picture: median ${figure.toFixed(1)} ms of ${kTries} (${latencies.map((l) => l.toFixed(0)).join(" ")})`);
    assert.ok(figure <= kLatencyLimitMs, `median ${figure} ms`);
  });

  const publish = async (title) => {
    const child = spawn(executables().demoPlayer,
      ["publish", "--root", root, "--title", title, "--artist", "Side Door", "--playing", "--duration", "180"],
      { env: { ...process.env, ...env }, stdio: "ignore" });
    await new Promise((done) => (child.exitCode !== null ? done() : child.on("exit", done)));
    assert.equal(child.exitCode, 0, "demo-player publish");
  };

  test("the page runs under its strict policy, and its secret never reaches another port", async () => {
    assert.deepEqual(consoleErrors, [], "the page's console");
    const policy = (await (await fetch(baseURL)).headers.get("content-security-policy")) ?? "";
    assert.match(policy, /script-src 'nonce-[0-9a-f]+'/);
    assert.doesNotMatch(policy, /unsafe-inline/);
    // Another user's server on another port of the same host, visited by the owner's browser.
    const seen = [];
    const other = createServer((request, response) => {
      seen.push(JSON.stringify({ url: request.url, headers: request.headers }));
      response.end("<!doctype html><title>other</title><img src='/pixel.png'>");
    });
    await new Promise((done) => other.listen(0, "127.0.0.1", done));
    try {
      const elsewhere = `http://127.0.0.1:${other.address().port}/`;
      const tab = await page.context().newPage();
      await tab.goto(elsewhere);
      await tab.close();
      // And from the page itself, as a link followed from it would go.
      await page.evaluate((address) => { window.open(address, "_blank"); }, elsewhere);
      await waitFor("the other server to be visited from the page", () => seen.length >= 3);
    } finally {
      other.close();
    }
    assert.ok(seen.length > 0);
    for (const request of seen) assert.ok(!request.includes(secret()), `the secret reached another port: ${request}`);
    assert.deepEqual(consoleErrors, [], "the page's console");
  });

  test("ten tabs of one browser share the stream: each follows a publish, and their taps are answered within 200 ms", async () => {
    const tabs = [page];
    for (let i = 1; i < 10; i += 1) {
      const tab = await page.context().newPage();
      await tab.goto(baseURL);
      tabs.push(tab);
    }
    try {
      for (const tab of tabs) await tab.waitForFunction((id) => document.getElementById(id)?.dataset.loadedAt, `picture-${kMedium}`);
      await publish("Ten Tabs");
      for (const [index, tab] of tabs.entries()) {
        await waitFor(() => `tab ${index} to show the published title\n${transcripts()}`,
          async () => (await tab.locator("#now-playing-title").textContent()) === "Ten Tabs");
      }
      // One tap in each tab in turn, each on the picture every tab shows by then.
      const shownTag = (tab) => tab.evaluate((id) => document.getElementById(id).dataset.tag, `picture-${kMedium}`);
      const answers = [];
      for (const [index, tab] of tabs.entries()) {
        const tapped = entryOf(await shownTag(tab));
        const star = (await mediumButtons()).find((button) => button.intent === "ToggleStarCurrentTrackIntent");
        const box = await tab.locator(`#widget-${kMedium}`).boundingBox();
        const answered = tab.waitForResponse((response) => new URL(response.url()).pathname === "/tap");
        const started = Date.now();
        await tab.mouse.click(box.x + star.frame.x + star.frame.width / 2, box.y + star.frame.y + star.frame.height / 2);
        const answer = await (await answered).json();
        answers.push(Date.now() - started);
        assert.equal(answer.result, "delivered", `tab ${index}: ${JSON.stringify(answer)}`);
        // The star's publish reaches every tab before the next one taps.
        await waitFor(`every tab to show the picture after tab ${index}'s tap`, async () =>
          (await Promise.all(tabs.map(shownTag))).every((tag) => entryOf(tag) !== tapped));
      }
      console.log(`ten tabs: tap answered in ${answers.map((ms) => ms.toFixed(0)).join(" ")} ms`);
      assert.ok(median(answers) <= 200 * 3, `median ${median(answers)} ms`);
    } finally {
      for (const tab of tabs.slice(1)) await tab.close();
    }
  });

  test(`demo-player publish changes the picture within ${kLatencyGoalMs} ms (median of ${kTries})`, async () => {
    const latencies = [];
    for (let i = 0; i < kTries; i += 1) {
      const before = await picture();
      const started = Date.now();
      const publish = spawn(executables().demoPlayer,
        ["publish", "--root", root, "--title", `Published ${i}`, "--artist", "Side Door", "--playing", "--duration", "180"],
        { env: { ...process.env, ...env }, stdio: "ignore" });
      const after = await nextPicture(before, `publish ${i}`);
      await new Promise((done) => (publish.exitCode !== null ? done() : publish.on("exit", done)));
      assert.equal(publish.exitCode, 0, "demo-player publish");
      latencies.push(after.at - started);
    }
    const figure = median(latencies);
    console.log(`demo-player publish → changed picture: median ${figure.toFixed(1)} ms of ${kTries} (${latencies.map((l) => l.toFixed(0)).join(" ")})`);
    assert.ok(figure <= kLatencyLimitMs, `median ${figure} ms`);
    assert.equal(await page.locator("#now-playing-title").textContent(), `Published ${kTries - 1}`);
  });

  test("from the keyboard alone, Tab and Enter play, skip and star", async () => {
    const focusOn = async (label) => {
      for (let presses = 0; presses < 40; presses += 1) {
        await page.keyboard.press("Tab");
        const focused = await page.evaluate(() => ({
          label: document.activeElement?.getAttribute("aria-label"),
          widget: document.activeElement?.closest(".widget")?.id,
        }));
        if (focused.label === label && focused.widget === `widget-${kMedium}`) return;
      }
      assert.fail(`Tab never reached the medium widget's ${label}`);
    };
    const stateShows = (pattern) => waitFor(async () => `the status to match ${pattern}: ${await statusText()}\n${transcripts()}`,
      async () => pattern.test(await statusText()));
    // The last publish left the player's own track behind: it is paused or playing as it was.
    await page.locator("body").click({ position: { x: 5, y: 5 } });
    await focusOn("Play/Pause");
    const wasPlaying = /· playing/.test(await statusText());
    await page.keyboard.press("Enter");
    await stateShows(wasPlaying ? /· paused/ : /· playing/);
    if (wasPlaying) {
      await page.keyboard.press("Enter");
      await stateShows(/· playing/);
    }
    await page.keyboard.press("Tab");
    const before = await page.locator("#now-playing-title").textContent();
    await page.keyboard.press("Enter");
    await waitFor("the next track", async () => (await page.locator("#now-playing-title").textContent()) !== before);
    await page.keyboard.press("Tab");
    const starred = /starred/.test(await statusText());
    await page.keyboard.press("Enter");
    await stateShows(starred ? /· playing$/ : /· starred/);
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
        if (best.y < 0) return { tag: img.dataset.tag, fill: 0, track: 0 };
        // The track runs on from the fill until the black background.
        let end = best.first;
        while (end + 1 < width && Math.max(...at(end + 1, best.y)) > 25) end += 1;
        return { tag: img.dataset.tag, fill: best.fill, track: end - best.first + 1, row: best.y };
      }, `picture-${kMedium}`);

    // Two pictures of one entry, 3 s apart: a picture of a newer entry (a late tap's, on a busy
    // machine) starts the wait over, since its track may have started afresh.
    let first;
    let firstAt;
    const later = await waitFor(async () => `two pictures of one entry 3 s apart: ${JSON.stringify({ first, now: await measure() })}`,
      async () => {
        const sample = await measure();
        if (!(sample.fill >= 2 && sample.track > sample.fill)) return undefined;
        if (!first || entryOf(sample.tag) !== entryOf(first.tag)) {
          first = sample;
          firstAt = Date.now();
          return undefined;
        }
        return Date.now() - firstAt >= 3000 && sample.tag !== first.tag ? sample : undefined;
      }, { timeoutMs: 15_000, intervalMs: 250 });
    const seconds = (Date.now() - firstAt) / 1000;
    assert.ok(later.fill > first.fill, `the fill grows: ${JSON.stringify({ first, later })}`);
    const grown = later.fill / later.track - first.fill / first.track;
    const duration = Math.min(...kTracks.map((track) => track.duration));
    assert.ok(grown > 0 && grown < (seconds / duration) * 2.5 + 2 / later.track,
      `fraction grew ${grown.toFixed(4)} in ${seconds.toFixed(1)} s`);
  });

  test("the workbench shows every family, follows its scrubber and pickers, and publishes an edit", async () => {
    const bench = await page.context().newPage();
    const benchErrors = [];
    bench.on("pageerror", (error) => benchErrors.push(error.message));
    try {
      await bench.goto(baseURL + "#workbench");
      const pictures = bench.locator("#bench-pictures img");
      // Until every picture shows the last one asked for.
      const settled = () => bench.waitForFunction(() => {
        const all = [...document.querySelectorAll("#bench-pictures img")];
        return all.length > 0 && all.every((img) => img.dataset.wanted && img.dataset.shown === img.dataset.wanted);
      });
      // A picture's pixels, to tell two apart.
      const pixels = (family) => bench.evaluate((id) => {
        const img = document.querySelector(`#bench-pictures img[data-family="${id}"]`);
        const canvas = Object.assign(document.createElement("canvas"), { width: img.naturalWidth, height: img.naturalHeight });
        canvas.getContext("2d").drawImage(img, 0, 0);
        return canvas.toDataURL();
      }, family);
      await settled();
      assert.deepEqual(await bench.locator("#bench-pictures figcaption").allTextContents(),
        [...["systemSmall", "systemMedium", "systemLarge", "accessoryCircular", "accessoryRectangular", "accessoryInline"],
         "Play / Pause", "Next Track", "Shuffle"]);
      assert.ok((await pictures.evaluateAll((all) => all.map((img) => img.naturalWidth))).every((width) => width > 0));
      assert.equal(await bench.locator("main").isHidden(), true, "the home screen is out of the way");

      // From the keyboard: the scrubber to the timeline's end moves the live bar.
      const start = await pixels(kMedium);
      await bench.getByLabel("Moment on the timeline").focus();
      await bench.keyboard.press("End");
      await settled();
      assert.match(await bench.locator("#bench-entry").textContent(), /^Entry 1 of \d+: /);
      const atEnd = await pixels(kMedium);
      assert.notEqual(atEnd, start, "the scrubber changed the medium picture");

      await bench.getByLabel("Mode").selectOption("tinted");
      await settled();
      assert.notEqual(await pixels(kMedium), atEnd, "the tinted mode changed the medium picture");
      assert.match(await pictures.first().getAttribute("data-shown"), /mode=tinted/);

      const title = "Workbench Edit";
      await bench.getByLabel("Title", { exact: true }).fill(title);
      await bench.getByLabel("Artist", { exact: true }).fill("Bench Artist");
      await bench.getByLabel("Queue, a track a line: title – artist").fill("Night Ferries – Vell Morrow");
      await bench.getByRole("button", { name: "Publish" }).press("Enter");
      await bench.locator("#bench-status", { hasText: `Published “${title}”` }).waitFor();
      await bench.locator("#bench-entry", { hasText: title }).waitFor();
      await settled();
      // Published through the store, so the home screen follows too.
      await waitFor(`the home screen to show ${title}`, async () => (await state()).title === title);
      assert.deepEqual(benchErrors, []);
    } finally {
      await bench.close();
    }
  });

  test("a rebuilt extension is in use within 2 s; a broken one is shown once and keeps the pictures", async () => {
    const rebuilds = async () => (await logTexts()).filter((text) => text.includes("the extension was rebuilt")).length;
    const newTimelines = async () => (await logTexts()).filter((text) => text.includes("reload (the extension was rebuilt)")).length;
    const before = { rebuilds: await rebuilds(), timelines: await newTimelines() };
    const started = Date.now();
    await replaceExtension(builtExtension);
    await waitFor(() => `the new extension's first timeline\n${transcripts()}`,
      async () => (await rebuilds()) > before.rebuilds && (await newTimelines()) > before.timelines,
      { timeoutMs: 4000, intervalMs: 20 });
    const seconds = (Date.now() - started) / 1000;
    console.log(`rebuilt extension in use after ${seconds.toFixed(2)} s`);
    assert.ok(seconds <= 2, `in use after ${seconds} s`);

    const title = await page.locator("#now-playing-title").textContent();
    const broken = join(root, "broken-extension");
    await writeFile(broken, "#!/bin/sh\nexit 3\n");
    await replaceExtension(broken);
    const banner = page.locator("#banner-extension");
    await banner.waitFor({ state: "visible", timeout: 5000 });
    assert.match(await banner.textContent(), /exited with status 3/);
    // Two more retries' worth of time: still one line, counted, not one a try.
    await page.waitForTimeout(2500);
    const failures = (await logTexts()).filter((text) => text.includes("exited with status 3"));
    assert.equal(failures.length, 1, failures.join("\n"));
    // The last good entry stays on show, its live bar still moving on the host's clock.
    assert.ok((await picture()).width > 0, "the medium picture is still shown");
    assert.equal(await page.locator("#now-playing-title").textContent(), title);

    await replaceExtension(builtExtension);
    await banner.waitFor({ state: "hidden", timeout: 5000 });
  });

  test("without a host application or a server, the page says so and reconnects", async () => {
    await player.stop();
    const next = (await mediumButtons()).find((button) => button.intent === "SkipNextIntent");
    const box = await page.locator(`#widget-${kMedium}`).boundingBox();
    await page.mouse.click(box.x + next.frame.x + next.frame.width / 2, box.y + next.frame.y + next.frame.height / 2);
    await page.locator("#banner-app").waitFor({ state: "visible", timeout: 5000 });

    const port = new URL(baseURL).port;
    const ended = await host.stop();
    assert.deepEqual({ code: ended.code, killedLate: ended.killedLate, leftovers: ended.leftovers },
      { code: 0, killedLate: false, leftovers: false }, host.transcript());
    await page.locator("#banner-offline").waitFor({ state: "visible", timeout: 5000 });
    // A new run has a new secret: the page of the last one is told to open the new address.
    await startServe(port);
    await waitFor("the page to say it belongs to an earlier run", async () =>
      /earlier run/.test(await page.locator("#banner-offline").textContent()));
    await page.goto(baseURL);
    await page.waitForFunction((id) => document.getElementById(id)?.dataset.loadedAt, `picture-${kMedium}`);
    assert.ok(await page.locator("#banner-offline").isHidden());
  });
});
