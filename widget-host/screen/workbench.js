"use strict";
// The preview workbench (#workbench): every family and control side by side, drawn by the server
// from the extension's real timeline at the moment the scrubber picks (each entry from its date
// until the next's, the last until the reload date), in the mode, wallpaper,
// language and device picked, and the record edited in place and published. It shares the home
// screen's secret-carrying requests and blob pictures.
const bench = {
  view: document.getElementById("workbench"),
  pictures: document.getElementById("bench-pictures"),
  scrubber: document.getElementById("bench-at"),
  entryText: document.getElementById("bench-entry"),
  status: document.getElementById("bench-status"),
  pickers: ["mode", "wallpaper", "locale", "device"].map((name) => document.getElementById("bench-" + name)),
  entries: [],
  start: 0,
  // The latest drawing asked for: an answer to an earlier one is not shown over it.
  drawing: 0,
};
// Covers travel in one request body, which the server bounds.
const kMaxCoverBytes = 64 * 1024 * 1024;

const benchValue = (name) => document.getElementById("bench-" + name).value;
// The server's moments are seconds since 2001-01-01 UTC.
const kReferenceDate = Date.UTC(2001, 0, 1) / 1000;
const benchMoment = () => bench.start + Number(bench.scrubber.value);
// The entry showing at a moment: the last dated at or before it, else the first.
const benchEntryAt = (moment) => Math.max(0, bench.entries.findLastIndex((entry) => entry.date <= moment));

function benchEntryText() {
  if (bench.entries.length === 0) return "No entries";
  const moment = benchMoment();
  const index = benchEntryAt(moment);
  const when = new Date((moment + kReferenceDate) * 1000).toISOString().replace(/\.\d+Z$/, "Z");
  return `Entry ${index + 1} of ${bench.entries.length}: ${bench.entries[index].title}, at ${when}`;
}

async function benchDraw() {
  const drawing = ++bench.drawing;
  bench.entryText.textContent = benchEntryText();
  bench.scrubber.setAttribute("aria-valuetext", bench.entryText.textContent);
  document.body.dataset.benchWallpaper = benchValue("wallpaper");
  if (bench.entries.length === 0) return;
  const common = { device: benchValue("device"), wallpaper: benchValue("wallpaper"), locale: benchValue("locale") };
  if (benchValue("mode")) common.mode = benchValue("mode");
  await Promise.all([...bench.pictures.querySelectorAll("img")].map(async (img) => {
    const asked = img.dataset.control === undefined
      ? "/workbench/widget.png?" + new URLSearchParams({ ...common, family: img.dataset.family, at: benchMoment() })
      : "/workbench/control.png?" + new URLSearchParams({ ...common, index: img.dataset.control });
    img.dataset.wanted = asked;
    const url = await fetchPicture(asked);
    if (drawing !== bench.drawing || !url) return;
    img.addEventListener("load", () => {
      // @2x pictures, one of their pixels half a CSS pixel.
      img.style.width = img.naturalWidth / 2 + "px";
      img.dataset.shown = asked;
    }, { once: true });
    showPicture(img, url);
  }));
}

function benchFigure(caption, attributes) {
  const figure = element("figure");
  const img = element("img", { alt: caption });
  Object.assign(img.dataset, attributes);
  figure.append(img, element("figcaption", { textContent: caption }));
  return figure;
}

// The families, controls and entries in the language picked, asked for afresh (after a publish,
// the timeline is the new record's).
async function benchLoad() {
  const response = await request("/workbench/entries?locale=" + encodeURIComponent(benchValue("locale")));
  if (!response.ok) {
    bench.status.textContent = "The extension gave no timeline: " + (await response.text());
    return;
  }
  const answer = await response.json();
  bench.entries = answer.entries;
  // A second a step, from the first entry's date to the reload date.
  bench.start = Math.floor(answer.entries[0]?.date ?? 0);
  bench.scrubber.max = String(Math.max(0, Math.ceil(answer.until - bench.start)));
  bench.scrubber.value = "0";
  bench.pictures.replaceChildren(
    ...answer.families.map((family) => benchFigure(family, { family })),
    ...answer.controls.map((name, index) => benchFigure(name, { control: String(index) })));
  const title = document.getElementById("bench-title");
  if (!title.value && bench.entries[0]) {
    title.value = bench.entries[0].title;
    document.getElementById("bench-artist").value = bench.entries[0].subtitle;
  }
  await benchDraw();
}

function benchRecord() {
  const queue = document.getElementById("bench-queue").value.split("\n").map((line) => line.trim()).filter(Boolean)
    .map((line) => {
      const [title, ...artist] = line.split(/\s+[–-]\s+/);
      return { title, artist: artist.join(" – ") };
    });
  return {
    title: document.getElementById("bench-title").value,
    artist: document.getElementById("bench-artist").value,
    playing: document.getElementById("bench-playing").checked,
    elapsed: Number(document.getElementById("bench-elapsed").value) || 0,
    queue,
  };
}

async function benchPublish(event) {
  event.preventDefault();
  const cover = document.getElementById("bench-cover").files[0];
  if (cover && cover.size > kMaxCoverBytes) {
    bench.status.textContent = "The cover is larger than 64 MB: nothing was published.";
    return;
  }
  try {
    if (cover) {
      const stored = await request("/workbench/cover", { method: "POST", body: await cover.arrayBuffer() });
      if (!stored.ok) {
        bench.status.textContent = "The cover was refused: " + (await stored.text());
        return;
      }
    }
    const sent = benchRecord();
    const published = await request("/workbench/record", { method: "POST", body: JSON.stringify(sent) });
    bench.status.textContent = published.ok ? `Published “${sent.title}” by ${sent.artist}.`
                                            : "Not published: " + (await published.text());
    if (published.ok) await benchLoad();
  } catch {
    bench.status.textContent = "widget-host serve cannot be reached.";
  }
}

// The view follows the address's fragment, so it can be linked and the back button returns.
function benchShow() {
  const shown = location.hash === "#workbench";
  bench.view.hidden = !shown;
  document.querySelector("main").hidden = shown;
  for (const picker of document.querySelectorAll(".home-only")) picker.hidden = shown;
  if (shown && bench.pictures.childElementCount === 0) benchLoad();
  // Back on the home screen its phone is laid out for the room it has again.
  if (!shown) window.dispatchEvent(new Event("resize"));
}

bench.scrubber.addEventListener("input", benchDraw);
for (const picker of bench.pickers) {
  picker.addEventListener("change", () => (picker.id === "bench-locale" ? benchLoad() : benchDraw()));
}
document.getElementById("bench-record").addEventListener("submit", benchPublish);
document.getElementById("bench-view").addEventListener("submit", (event) => event.preventDefault());
window.addEventListener("hashchange", benchShow);
// A publish from anywhere (the player, the command line) changes what the home screen's status line
// says: the workbench then asks for the new timeline.
let benchFollowed = document.getElementById("status").textContent;
new MutationObserver(() => {
  const now = document.getElementById("status").textContent;
  if (now === benchFollowed) return;
  benchFollowed = now;
  if (!bench.view.hidden) benchLoad();
}).observe(document.getElementById("status"), { childList: true, subtree: true, characterData: true });
benchShow();
