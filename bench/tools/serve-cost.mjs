// What `widget-host serve` costs while it runs: the share of one core it uses
// with the page open in Chromium and a track playing, and the disk syncs its
// watcher makes while nothing is published (counted with strace, when there).
//
//   node bench/tools/serve-cost.mjs [--seconds 30] [--idle-seconds 10] [--pixel-ratio 2]
//
// Uses the build in build/ (or MELODRIFT_BUILD_DIR) and the browser test's
// playwright-core and Chromium.
import { execFileSync, spawn } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { TestProcess, chromiumArgs, executables, findChromium, missingPrerequisite } from "../../tests/browser/harness.mjs";

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
};
const seconds = option("--seconds", 30);
const idleSeconds = option("--idle-seconds", 10);
// The page's device pixels per CSS pixel: pictures are drawn at that scale.
const pixelRatio = option("--pixel-ratio", 2);
const missing = missingPrerequisite();
if (missing) {
  console.error(`serve-cost: ${missing}`);
  process.exit(1);
}

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
// User and system time of a process, in seconds.
const cpuSeconds = async (pid) => {
  const fields = (await readFile(`/proc/${pid}/stat`, "utf8")).split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
};

const { widgetHost, demoPlayer } = executables();
const root = await mkdtemp(join(tmpdir(), "md-cost-"));
const playlist = join(root, "playlist.json");
await writeFile(playlist, JSON.stringify({ tracks: [{ title: "Long Haul", artist: "Bench", album: "", duration: 3600 }] }));
const env = { MELODRIFT_DEVICE_ROOT: root, DBUS_SESSION_BUS_ADDRESS: "disabled:" };
let player;
let host;
let browser;
try {
  // 1. Idle: a published, paused track and no page: the watcher waits, and must not sync.
  const published = spawn(demoPlayer, ["publish", "--root", root, "--title", "Idle", "--artist", "Bench", "--paused"],
    { env: { ...process.env, ...env }, stdio: "inherit" });
  await new Promise((done) => published.on("exit", done));
  host = new TestProcess("widget-host", widgetHost, ["serve", "--root", root, "--port", "0"], env);
  const serving = await host.line(/^serving /, 10_000);
  await new Promise((done) => setTimeout(done, 1000));
  let syncs = "strace is not installed";
  try {
    const trace = execFileSync("timeout", [String(idleSeconds), "strace", "-f", "-c", "-e",
      "trace=fsync,fdatasync,sync_file_range,syncfs,msync,sync", "-p", String(host.child.pid)],
    { stdio: ["ignore", "pipe", "pipe"] }).toString();
    syncs = trace;
  } catch (error) {
    // timeout ends strace with a signal; its summary is on stderr.
    syncs = (error.stderr?.toString() ?? "") || String(error.message);
  }
  const idleStart = await cpuSeconds(host.child.pid);
  await new Promise((done) => setTimeout(done, 2000));
  const idleCpu = (await cpuSeconds(host.child.pid)) - idleStart;
  console.log(`idle serve, no page: ${((idleCpu / 2) * 100).toFixed(2)} % of a core over 2 s`);
  // strace -c prints a table only when it counted a call.
  const table = syncs.includes("total") ? syncs.slice(syncs.indexOf("% time")).trim() : "none";
  console.log(`disk syncs of the idle serve over ${idleSeconds} s (strace -c): ${table}`);

  // 2. A track playing and the page open: the live bar moves, pictures are drawn.
  player = new TestProcess("demo-player", demoPlayer, ["run", "--playlist", playlist, "--root", root], env);
  await player.line(/^demo-player: playing /, 10_000);
  // The browser test's own copy of playwright-core.
  const { chromium } = createRequire(new URL("../../tests/browser/package.json", import.meta.url))("playwright-core");
  browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs() });
  const page = await browser.newPage({ viewport: { width: 1280, height: 1000 }, deviceScaleFactor: pixelRatio });
  await page.goto(serving.slice("serving ".length));
  await page.waitForFunction(() => document.getElementById("picture-systemMedium")?.dataset.loadedAt);
  await new Promise((done) => setTimeout(done, 2000));
  const before = await cpuSeconds(host.child.pid);
  const pictures = await page.evaluate(() => performance.getEntriesByType("resource").filter((entry) => entry.name.includes("/widget.png")).length);
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const used = (await cpuSeconds(host.child.pid)) - before;
  const fetched = (await page.evaluate(() => performance.getEntriesByType("resource").filter((entry) => entry.name.includes("/widget.png")).length)) - pictures;
  console.log(`serve with the page open and a track playing: ${((used / seconds) * 100).toFixed(2)} % of a core over ${seconds} s ` +
    `(${used.toFixed(2)} s of CPU, ${fetched} pictures fetched at @${pixelRatio})`);
} finally {
  await browser?.close().catch(() => {});
  await host?.stop();
  await player?.stop();
  await rm(root, { recursive: true, force: true });
}
