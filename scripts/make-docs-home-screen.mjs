// Regenerates docs/home-screen.png, the page of `widget-host serve` in the
// README, and docs/lock-screen-light.png, its lock screen on the light
// wallpaper: the demo player plays the bundled playlist, headless Chromium
// opens the page and takes the pictures. Usage: node scripts/make-docs-home-screen.mjs
// (after a build in build/, or with MELODRIFT_BUILD_DIR set).
import { createRequire } from "node:module";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { TestProcess, chromiumArgs, executables, findChromium, sourceDir } from "../tests/browser/harness.mjs";

const { widgetHost, demoPlayer, extension } = executables();
const root = await mkdtemp(join(tmpdir(), "md-docs-"));
const env = { MELODRIFT_DEVICE_ROOT: root, MELODRIFT_WIDGET_EXTENSION: extension, DBUS_SESSION_BUS_ADDRESS: "disabled:" };
let player;
let host;
let browser;
try {
  player = new TestProcess("demo-player", demoPlayer,
    ["run", "--playlist", join(sourceDir, "apps/demo-player/sample/playlist.json"), "--root", root], env);
  await player.line(/^demo-player: playing /, 10_000);
  host = new TestProcess("widget-host", widgetHost, ["serve", "--root", root, "--port", "0"], env);
  const serving = await host.line(/^serving /, 10_000);
  const { chromium } = createRequire(join(sourceDir, "tests/browser/package.json"))("playwright-core");
  browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs() });
  const page = await browser.newPage({ viewport: { width: 1280, height: 960 }, deviceScaleFactor: 1 });
  await page.goto(serving.slice("serving ".length));
  await page.waitForFunction(() => document.getElementById("picture-systemLarge")?.dataset.loadedAt);
  // Some seconds in, so the live bars show progress.
  await page.waitForTimeout(6000);
  await page.screenshot({ path: join(sourceDir, "docs/home-screen.png") });
  // The lock screen on the light wallpaper, for docs/rendering.md: its texts in the dark tone.
  await page.selectOption("#wallpaper", "light");
  await page.waitForTimeout(1500);
  await page.locator("#lock").screenshot({ path: join(sourceDir, "docs/lock-screen-light.png") });
} finally {
  await browser?.close().catch(() => {});
  await host?.stop();
  await player?.stop();
  await rm(root, { recursive: true, force: true });
}
