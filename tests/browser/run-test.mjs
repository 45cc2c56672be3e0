// CTest's entry to the browser test: without Chromium or playwright-core it
// exits 77 (skipped) on a developer's machine, while in CI the test itself
// fails loudly. Otherwise it runs the test under node's test runner.
import { spawn, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { missingPrerequisite } from "./harness.mjs";

const kSkipped = 77;
const missing = missingPrerequisite();
if (missing && process.env.CI !== "true") {
  console.log(`browser test skipped: ${missing}`);
  process.exit(kSkipped);
}

// The test, its servers and Chromium run in a network namespace of their own, where only
// loopback exists: nothing they do reaches beyond this machine, and Chromium's lookups of its
// update services fail at once. Once inside, this script runs again with the setting below.
const kIsolated = "MELODRIFT_BROWSER_NETWORK";
const interfaces = () => readFileSync("/proc/net/dev", "utf8").split("\n").slice(2)
  .map((line) => line.split(":")[0].trim()).filter(Boolean);
if (process.env[kIsolated] !== "loopback only") {
  // As root a network namespace needs nothing more; otherwise a user namespace comes with it.
  const unshare = process.getuid() === 0 ? ["--net"] : ["--user", "--map-current-user", "--net"];
  const inside = ["sh", "-c", 'ip link set lo up && exec "$@"', "sh"];
  const probe = spawnSync("unshare", [...unshare, "--", ...inside, "true"], { stdio: "ignore" });
  if (probe.status === 0) {
    const run = spawnSync("unshare", [...unshare, "--", ...inside, process.execPath, fileURLToPath(import.meta.url)],
      { stdio: "inherit", env: { ...process.env, [kIsolated]: "loopback only" } });
    process.exit(run.status ?? 1);
  }
  const message = "browser test: no network namespace could be made (unshare, and ip from iproute2, are needed)";
  if (process.env.CI === "true") {
    console.error(`${message}: CI does not run Chromium with network access it does not need`);
    process.exit(1);
  }
  console.log(`${message}; Chromium runs on the machine's network, with the switches that stop its background lookups`);
} else if (interfaces().some((name) => name !== "lo")) {
  console.error(`browser test: the namespace has interfaces beyond loopback: ${interfaces().join(", ")}`);
  process.exit(1);
} else {
  console.log("browser test: in a network namespace of its own, where only loopback exists");
}

const test = join(dirname(fileURLToPath(import.meta.url)), "home-screen.test.mjs");
// In a process group of its own: node's runner does not pass a signal on to the test
// file's process, so the whole group gets it, and the test ends what it started.
// No --test-timeout: Node 18 lacks it; the suite sets its own timeout.
const child = spawn(process.execPath, ["--test", test], {
  stdio: "inherit",
  detached: true,
});
let interrupted = false;
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    interrupted = true;
    try {
      process.kill(-child.pid, signal);
    } catch {
      // Already gone.
    }
  });
}
child.on("exit", (code) => process.exit(interrupted ? 1 : (code ?? 1)));
