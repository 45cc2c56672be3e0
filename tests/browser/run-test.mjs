// CTest's entry to the browser test: without Chromium or playwright-core it
// exits 77 (skipped) on a developer's machine, while in CI the test itself
// fails loudly. Otherwise it runs the test under node's test runner.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { missingPrerequisite } from "./harness.mjs";

const kSkipped = 77;
const missing = missingPrerequisite();
if (missing && process.env.CI !== "true") {
  console.log(`browser test skipped: ${missing}`);
  process.exit(kSkipped);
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
