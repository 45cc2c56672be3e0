// What the browser test needs around the page: the executables under test,
// their processes, a Chromium to drive, and a clock-bounded wait.
import { spawn } from "node:child_process";
import { accessSync, constants, rmSync } from "node:fs";
import { delimiter, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, "../..");

function isExecutable(path) {
  try {
    accessSync(path, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// The build's executables: from the environment CTest sets, else from <source>/build.
export function executables() {
  const buildDir = process.env.MELODRIFT_BUILD_DIR || join(sourceDir, "build");
  return {
    widgetHost: process.env.MELODRIFT_WIDGET_HOST || join(buildDir, "widget-host/widget-host"),
    demoPlayer: process.env.MELODRIFT_DEMO_PLAYER || join(buildDir, "apps/demo-player/demo-player"),
    extension: process.env.MELODRIFT_WIDGET_EXTENSION || join(buildDir, "extension/melodrift-widget"),
  };
}

// Chromium from the MELODRIFT_CHROMIUM setting, else the first on PATH; nothing when there is none.
export function findChromium() {
  const setting = process.env.MELODRIFT_CHROMIUM;
  if (setting) return isExecutable(setting) ? setting : null;
  for (const folder of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      if (folder && isExecutable(join(folder, name))) return join(folder, name);
    }
  }
  return null;
}

export function playwrightInstalled() {
  try {
    createRequire(import.meta.url).resolve("playwright-core");
    return true;
  } catch {
    return false;
  }
}

// Why the browser test cannot run here, or null when it can.
export function missingPrerequisite() {
  if (!playwrightInstalled()) {
    return "playwright-core is not installed (run scripts/install-deps, or npm ci --prefix tests/browser)";
  }
  if (!findChromium()) {
    return "no Chromium found: install it (scripts/install-deps) or set MELODRIFT_CHROMIUM to its path";
  }
  return null;
}

// Flags a closed network needs: without the background ones Chromium keeps dialling
// out and its connections are refused. (Playwright adds --no-sandbox itself, which
// Chromium needs as root.)
export function chromiumArgs() {
  return [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
}

// Polls `probe` until it returns something other than undefined/false/null, or the deadline
// passes; `what` (text, or a function giving it late, e.g. with process output) names the wait.
// A probe's error marked `final` ends the wait at once; other errors are retried.
export async function waitFor(what, probe, { timeoutMs = 10_000, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false && value !== null) return value;
    } catch (error) {
      if (error.final) throw error;
      last = error;
    }
    if (Date.now() >= deadline) {
      const named = typeof what === "function" ? await what() : what;
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${named}` + (last ? `: ${last.message}` : ""));
    }
    await new Promise((done) => setTimeout(done, intervalMs));
  }
}

// Processes still running and scratch folders, ended and removed when the test
// process ends in any way its after hooks may not see: a signal, process.exit()
// from a library, an uncaught error, or a hook that never ran.
const running = new Set();
const folders = new Set();
let watching = false;
function endEverything() {
  for (const child of running) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // Already gone.
    }
  }
  running.clear();
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  folders.clear();
}
function endAllOnExit() {
  if (watching) return;
  watching = true;
  process.on("exit", endEverything);
  for (const signal of ["SIGINT", "SIGTERM"]) {
    process.once(signal, () => process.exit(1));
  }
}

// A scratch folder the test removes in its hooks, or here when it ends without them.
export function removeOnExit(folder) {
  folders.add(folder);
  endAllOnExit();
  return folder;
}

// A process the test started, in its own process group so that whatever it
// starts in turn is ended with it.
export class TestProcess {
  constructor(name, command, args, env) {
    this.name = name;
    this.output = "";
    this.exit = null;
    this.child = spawn(command, args, {
      env: { ...process.env, ...env },
      stdio: ["ignore", "pipe", "pipe"],
      detached: true,
    });
    running.add(this.child);
    endAllOnExit();
    this.exited = new Promise((done) => {
      this.child.on("exit", (code, signal) => {
        this.exit = { code, signal };
        done(this.exit);
      });
      this.child.on("error", (error) => {
        this.output += `[${name}: ${error.message}]\n`;
        this.exit = { code: null, signal: null, error };
        done(this.exit);
      });
    });
    this.stdoutLines = [];
    let partial = "";
    this.child.stdout.setEncoding("utf8");
    this.child.stdout.on("data", (chunk) => {
      this.output += chunk;
      partial += chunk;
      const lines = partial.split("\n");
      partial = lines.pop();
      this.stdoutLines.push(...lines);
    });
    this.child.stderr.setEncoding("utf8");
    this.child.stderr.on("data", (chunk) => {
      this.output += chunk;
    });
  }

  // The first stdout line matching `pattern`; fails early when the process ends first.
  async line(pattern, timeoutMs) {
    return waitFor(`${this.name} to print ${pattern}`, () => {
      const found = this.stdoutLines.find((text) => pattern.test(text));
      if (found !== undefined) return found;
      if (this.exit) {
        // No use waiting on: say so now, with what it printed.
        const error = new Error(`${this.name} ended (${JSON.stringify(this.exit)}) first\n${this.transcript()}`);
        error.final = true;
        throw error;
      }
      return undefined;
    }, { timeoutMs, intervalMs: 50 });
  }

  // What it printed, for failure messages.
  transcript() {
    const tail = this.output.length > 4000 ? "…" + this.output.slice(-4000) : this.output;
    return `--- ${this.name} ---\n${tail}`;
  }

  // SIGTERM, then SIGKILL after `graceMs`; then any process left in its group is killed.
  // Resolves to the main process's exit and whether the group had leftovers.
  async stop(graceMs = 5000) {
    const pid = this.child.pid;
    if (!this.exit && pid) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // Already gone.
      }
      let timer;
      const late = new Promise((done) => {
        timer = setTimeout(done, graceMs, "late");
      });
      const outcome = await Promise.race([this.exited, late]);
      clearTimeout(timer);
      if (outcome === "late") {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // Already gone.
        }
        await this.exited;
        this.killedLate = true;
      }
    }
    let leftovers = false;
    if (pid) {
      try {
        process.kill(-pid, "SIGKILL");
        leftovers = true;
      } catch {
        // ESRCH: nothing of the group is left.
      }
    }
    running.delete(this.child);
    return { ...this.exit, killedLate: Boolean(this.killedLate), leftovers };
  }
}
