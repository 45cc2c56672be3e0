#include "widget-host/screen/HomeScreenPage.h"

namespace platform {

std::string_view homeScreenHtml() {
  static constexpr std::string_view kPage = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Melodrift widgets</title>
<link rel="icon" href="data:,">
<style>
  :root { color-scheme: dark; --pt: 1px; }
  * { box-sizing: border-box; }
  body { margin: 0; font-family: Inter, system-ui, sans-serif; background: #0d0d10; color: #eee; }
  header { display: flex; flex-wrap: wrap; gap: 8px 20px; align-items: center; padding: 12px 16px; }
  header h1 { font-size: 17px; margin: 0 auto 0 0; }
  label { font-size: 14px; }
  select { font: inherit; padding: 6px 8px; min-height: 36px; border-radius: 8px; background: #222; color: #eee; border: 1px solid #555; }
  #banners { display: grid; gap: 8px; padding: 0 16px; }
  .banner { display: flex; gap: 12px; align-items: center; padding: 10px 14px; border-radius: 12px; font-size: 14px; }
  .banner[hidden] { display: none; }
  .banner.offline { background: #5c1d1d; }
  .banner.extension { background: #5a3a0c; }
  .banner.host { background: #243a5e; }
  .banner p { margin: 0; flex: 1; overflow-wrap: anywhere; }
  .banner button { font: inherit; min-height: 36px; padding: 0 12px; border-radius: 8px; border: 0; background: #fff2; color: inherit; }
  main { display: flex; flex-wrap: wrap; gap: 24px; padding: 16px; align-items: flex-start; }
  .phone { position: relative; overflow: hidden; flex: none; border-radius: calc(var(--pt) * 48);
           width: calc(var(--pt) * var(--screen-width)); height: calc(var(--pt) * var(--screen-height)); }
  body[data-wallpaper="dark"] .home { background: linear-gradient(160deg, #1b2a6b, #5b2a6e 55%, #c06c5a); }
  body[data-wallpaper="dark"] .lock { background: linear-gradient(200deg, #0f2238, #3d5a80 55%, #7ea6c4); }
  body[data-wallpaper="light"] .home { background: linear-gradient(160deg, #8fb8f0, #c9a3e0 55%, #f3b59b); }
  body[data-wallpaper="light"] .lock { background: linear-gradient(200deg, #6f9fd8, #9cc3e6 55%, #f0c8a8); }
  .status-bar { position: absolute; left: 0; right: 0; top: 0; height: calc(var(--pt) * 54); display: flex;
                align-items: center; justify-content: space-between; padding: 0 calc(var(--pt) * 34);
                font-size: calc(var(--pt) * 17); font-weight: 600; color: #fff; }
  .island { position: absolute; top: calc(var(--pt) * 11); left: 50%; transform: translateX(-50%);
            width: calc(var(--pt) * 126); height: calc(var(--pt) * 37); border-radius: calc(var(--pt) * 19); background: #000; }
  .status-icons { display: flex; gap: calc(var(--pt) * 6); align-items: center; }
  .status-icons svg { height: calc(var(--pt) * 12); fill: currentColor; }
  .home-indicator { position: absolute; bottom: calc(var(--pt) * 8); left: 50%; transform: translateX(-50%);
                    width: calc(var(--pt) * 134); height: calc(var(--pt) * 5); border-radius: 3px; background: #fffc; }
  .lock-date, .lock-time { position: absolute; left: 0; right: 0; text-align: center; color: #fff;
                           margin: 0; text-shadow: 0 1px 3px #0004; }
  .lock-date { top: calc(var(--pt) * 66); font-size: calc(var(--pt) * 20); font-weight: 600; }
  .lock-time { top: calc(var(--pt) * 112); font-size: calc(var(--pt) * 96); font-weight: 700; line-height: 1;
               letter-spacing: -0.02em; font-variant-numeric: tabular-nums; }
  .widget { position: absolute; }
  .widget img, .control img { display: block; width: 100%; height: 100%; pointer-events: none; user-select: none; }
  .widget-open { all: unset; position: absolute; inset: 0; cursor: pointer; border-radius: calc(var(--pt) * 22);
                 transition: transform 0.12s, filter 0.12s; }
  .accessory .widget-open { cursor: default; border-radius: calc(var(--pt) * 8); }
  .widget-open.pressed { transform: scale(0.96); filter: brightness(0.8); transition: none; }
  .action { all: unset; position: absolute; cursor: pointer; border-radius: 999px; }
  .action.pressed { background: #fff5; transition: none; }
  .control { all: unset; position: absolute; cursor: pointer; border-radius: calc(var(--pt) * 32); }
  .control.pressed { filter: brightness(1.6); }
  button:focus-visible, .widget-open:focus-visible, .action:focus-visible, .control:focus-visible {
    outline: 3px solid #ffd60a; outline-offset: 2px; }
  aside { flex: 1 1 300px; max-width: 460px; min-width: 0; }
  aside h2 { font-size: 15px; margin: 0 0 8px; }
  #status { font-size: 14px; margin: 0 0 16px; overflow-wrap: anywhere; }
  #log { font: 13px/1.45 ui-monospace, monospace; list-style: none; padding: 0; margin: 0;
         max-height: 640px; overflow-y: auto; }
  #log li { padding: 4px 0; border-bottom: 1px solid #2a2a2e; overflow-wrap: anywhere; }
  #log time { color: #9a9aa2; margin-right: 8px; }
  #log .count { margin-left: 6px; padding: 0 6px; border-radius: 8px; background: #333; color: #ccc; }
  .visually-hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); }
  /* A phone's own screen: the page is the phone, edge to edge. */
  @media (max-width: 520px) {
    main { padding: 16px 0; gap: 16px; justify-content: center; }
    .phone { border-radius: 0; }
    aside { padding: 0 16px; }
  }
</style>
</head>
<body data-wallpaper="dark">
<header>
  <h1>Melodrift widgets</h1>
  <label>Device <select id="device"><option value="phone-390">phone-390 (390 × 844)</option><option value="phone-430">phone-430 (430 × 932)</option></select></label>
  <label>Wallpaper <select id="wallpaper"><option value="dark">Dark</option><option value="light">Light</option></select></label>
</header>
<div id="banners">
  <div class="banner offline" id="banner-offline" role="alert" hidden><p>widget-host serve cannot be reached. Reconnecting…</p></div>
  <div class="banner extension" id="banner-extension" role="alert" hidden><p></p><button type="button">Dismiss</button></div>
  <div class="banner host" id="banner-host" role="status" hidden><p>No host application is listening: the buttons reach the widget, but nothing plays them. Start <code>demo-player run</code> or <code>mpris-bridge</code>.</p></div>
</div>
<main>
  <section class="phone home" id="home" aria-label="Home screen">
    <div class="status-bar" aria-hidden="true"><span class="status-time"></span><span class="status-icons"></span></div>
    <div class="island" aria-hidden="true"></div>
    <div class="home-indicator" aria-hidden="true"></div>
  </section>
  <section class="phone lock" id="lock" aria-label="Lock screen">
    <div class="status-bar" aria-hidden="true"><span>Melodrift</span><span class="status-icons"></span></div>
    <div class="island" aria-hidden="true"></div>
    <p class="lock-date" id="lock-date"></p>
    <p class="lock-time" id="lock-time"></p>
    <div class="home-indicator" aria-hidden="true"></div>
  </section>
  <aside>
    <h2>Timeline</h2>
    <p id="status" aria-live="polite">Connecting…</p>
    <h2 id="log-heading">Log</h2>
    <ol id="log" aria-labelledby="log-heading"></ol>
  </aside>
</main>
<script>
"use strict";
// Everything the server sends is data: it is put on the page as text, never as markup.
const kFamilies = {
  home: ["systemSmall", "systemMedium", "systemLarge"],
  lock: ["accessoryInline", "accessoryCircular", "accessoryRectangular"],
};
const kStatusIcons = '<svg viewBox="0 0 18 12"><rect x="0" y="8" width="3" height="4" rx="1"/><rect x="5" y="5" width="3" height="7" rx="1"/><rect x="10" y="2.5" width="3" height="9.5" rx="1"/><rect x="15" y="0" width="3" height="12" rx="1"/></svg>' +
  '<svg viewBox="0 0 26 12"><rect x="0.5" y="0.5" width="22" height="11" rx="3.5" fill="none" stroke="currentColor"/><rect x="2" y="2" width="16" height="8" rx="2"/><rect x="24" y="4" width="2" height="4" rx="1"/></svg>';

let state = null;
let tags = {};
// The device chosen here before, else the one the server was started for (its first state says).
let device = localStorage.getItem("melodrift.device");
const dismissedProblems = new Set();
const pictureWaiters = new Map();

// How the phone is shown: the pictures' scale (device pixels per point, in the eighths the server
// draws) and the CSS pixels per point that follow from it, so one pixel of a picture is one pixel of
// the screen at any zoom. A point is a CSS pixel, or less where the phone would not fit; past the
// finest scale drawn, 3, the browser enlarges.
function scaling() {
  const screen = state.devices[device];
  const ratio = window.devicePixelRatio;
  // A phone no wider than the page: at a phone's own width the page is that phone.
  const room = document.querySelector("main").clientWidth - (window.innerWidth <= 520 ? 0 : 32);
  const fits = room / screen.width;
  const wanted = Math.min(1, fits) * ratio;
  if (wanted >= 3) return { scale: 3, pt: Math.min(1, fits) };
  const scale = Math.max(0.5, Math.min(Math.round(wanted * 8), Math.floor(fits * ratio * 8 + 1e-9)) / 8);
  return { scale, pt: scale / ratio };
}
let shown = { scale: 0, pt: 0 };
const pictureScale = () => shown.scale;
// A length in points as CSS pixels that fall on the screen's pixels.
const px = (points) => Math.round(points * shown.pt * window.devicePixelRatio) / window.devicePixelRatio + "px";
// A picture's box: its pixels, as the server rounds them up, one for one.
const pictureBox = (points) => Math.ceil(points * shown.scale - 1e-9) / window.devicePixelRatio + "px";

function element(tag, properties = {}) {
  const made = document.createElement(tag);
  Object.assign(made, properties);
  return made;
}

// A tap is answered once the host application has taken it, which can take seconds: taps go one
// after another, in order, so waiting ones never hold the browser's connections from the pictures.
let taps = Promise.resolve();
function post(path, parameters) {
  const query = new URLSearchParams({ ...parameters, device });
  taps = taps.then(async () => {
    try {
      const response = await fetch(path + "?" + query, { method: "POST" });
      if (response.status === 403) showOffline("This page belongs to an earlier run of widget-host serve: open the address it printed.");
    } catch {
      showOffline();
    }
  });
}

// The pressed look comes at once; it goes when the widget's next picture arrives.
function press(target, family) {
  target.classList.add("pressed");
  const release = () => target.classList.remove("pressed");
  pictureWaiters.set(family, release);
  setTimeout(release, 800);
}

function pointIn(widget, event) {
  const box = widget.getBoundingClientRect();
  const pt = box.width / Number(widget.dataset.width);
  return { x: ((event.clientX - box.left) / pt).toFixed(1), y: ((event.clientY - box.top) / pt).toFixed(1) };
}

function buildWidget(family, info) {
  const widget = element("div", { className: "widget" + (info.opensApp ? "" : " accessory"), id: "widget-" + family });
  widget.dataset.family = family;
  const open = element("button", { type: "button", className: "widget-open", id: "open-" + family });
  const img = element("img", { alt: "", id: "picture-" + family });
  img.dataset.family = family;
  open.append(img);
  open.addEventListener("pointerdown", () => press(open, family));
  open.addEventListener("click", (event) => {
    if (event.detail === 0) {
      if (widget.dataset.opensApp === "true") { press(open, family); post("/open", { family }); }
      return;
    }
    post("/tap", { family, ...pointIn(widget, event) });
  });
  widget.append(open);
  updateWidget(widget, info);
  return widget;
}

// Brings a widget's labels and buttons up to date in place, so focus stays where it is.
function updateWidget(widget, info) {
  const family = widget.dataset.family;
  widget.dataset.width = info.width;
  widget.dataset.opensApp = String(info.opensApp);
  widget.querySelector(".widget-open").setAttribute("aria-label", info.label);
  const existing = new Map([...widget.querySelectorAll(".action")].map((action) => [action.dataset.intent, action]));
  for (const button of info.buttons) {
    let action = existing.get(button.intent);
    existing.delete(button.intent);
    if (!action) {
      action = element("button", { type: "button", className: "action" });
      action.dataset.intent = button.intent;
      action.addEventListener("pointerdown", () => press(action, family));
      action.addEventListener("click", (event) => {
        if (event.detail === 0) press(action, family);
        // From the keyboard, the middle of the drawn button; else where the finger came down.
        const f = JSON.parse(action.dataset.frame);
        const point = event.detail === 0 ? { x: f.x + f.width / 2, y: f.y + f.height / 2 } : pointIn(widget, event);
        post("/tap", { family, ...point });
      });
      widget.append(action);
    }
    action.setAttribute("aria-label", button.label);
    action.dataset.frame = JSON.stringify(button.frame);
    const t = button.target;
    Object.assign(action.style, { left: `calc(var(--pt) * ${t.x})`, top: `calc(var(--pt) * ${t.y})`,
                                  width: `calc(var(--pt) * ${t.width})`, height: `calc(var(--pt) * ${t.height})` });
  }
  for (const gone of existing.values()) gone.remove();
}

function place(widget, x, y, info) {
  Object.assign(widget.style, { left: px(x), top: px(y), width: pictureBox(info.width), height: pictureBox(info.height) });
}

// Lays both screens out as the device places its widgets, in points.
function layOut() {
  const screen = state?.devices?.[device];
  if (!screen) return;
  for (const phone of document.querySelectorAll(".phone")) {
    phone.style.setProperty("--screen-width", screen.width);
    phone.style.setProperty("--screen-height", screen.height);
    for (const old of phone.querySelectorAll(".widget, .control")) old.remove();
  }
  shown = scaling();
  document.documentElement.style.setProperty("--pt", shown.pt + "px");
  const families = screen.families;
  const home = document.getElementById("home");
  const medium = families.systemMedium;
  const margin = medium ? (screen.width - medium.width) / 2 : 24;
  const gap = screen.width > 400 ? 24 : 22;
  let y = 64;
  for (const family of kFamilies.home) {
    const info = families[family];
    if (!info) continue;
    const widget = buildWidget(family, info);
    place(widget, margin, y, info);
    home.append(widget);
    y += info.height + gap;
  }
  const lock = document.getElementById("lock");
  const inline = families.accessoryInline;
  if (inline) {
    const widget = buildWidget("accessoryInline", inline);
    place(widget, (screen.width - inline.width) / 2, 92, inline);
    lock.append(widget);
  }
  const row = ["accessoryCircular", "accessoryRectangular"].filter((family) => families[family]);
  const rowWidth = row.reduce((sum, family) => sum + families[family].width, 0) + 12 * (row.length - 1);
  let x = (screen.width - rowWidth) / 2;
  for (const family of row) {
    const widget = buildWidget(family, families[family]);
    place(widget, x, 226, families[family]);
    lock.append(widget);
    x += families[family].width + 12;
  }
  const controls = state.controls;
  const controlWidth = screen.controlWidth;
  const controlsWidth = controls.length * controlWidth + (controls.length - 1) * 16;
  controls.forEach((control, index) => {
    const button = element("button", { type: "button", className: "control", id: "control-" + index });
    button.setAttribute("aria-label", control.displayName);
    const img = element("img", { alt: "" });
    img.onload = () => {
      const pt = img.naturalWidth / pictureScale();
      button.style.width = img.naturalWidth / window.devicePixelRatio + "px";
      button.style.height = img.naturalHeight / window.devicePixelRatio + "px";
      button.style.left = px((screen.width - controlsWidth) / 2 + index * (controlWidth + 16) + (controlWidth - pt) / 2);
    };
    img.src = `/control.png?index=${index}&device=${encodeURIComponent(device)}&scale=${pictureScale()}`;
    button.style.top = px(screen.height - 140);
    button.append(img);
    button.addEventListener("pointerdown", () => press(button, "control"));
    button.addEventListener("click", (event) => {
      if (event.detail === 0) press(button, "control");
      post("/tap-control", { index });
    });
    lock.append(button);
  });
  layoutKey = structure();
  showPictures(true);
}

let layoutKey = "";
// What the screens' skeleton depends on: the device, its families and sizes, the controls.
function structure() {
  const screen = state?.devices?.[device];
  const families = Object.entries(screen?.families ?? {}).map(([family, info]) => [family, info.width, info.height]);
  return JSON.stringify([device, screen?.width, screen?.controlWidth, families, state?.controls?.map((control) => control.displayName)]);
}
function showPictures(all) {
  const deviceTags = tags[device] || {};
  for (const img of document.querySelectorAll(".widget img")) {
    const family = img.dataset.family;
    const tag = deviceTags[family];
    const wanted = `/widget.png?family=${encodeURIComponent(family)}&device=${encodeURIComponent(device)}&scale=${pictureScale()}&tag=${encodeURIComponent(tag ?? "")}`;
    if (!all && img.dataset.wanted === wanted) continue;
    img.dataset.wanted = wanted;
    // Loaded aside and swapped in whole, so the widget never flashes empty.
    const loader = new Image();
    loader.onload = () => {
      if (img.dataset.wanted !== wanted) return;
      img.src = loader.src;
      img.dataset.tag = tag ?? "";
      img.dataset.loadedAt = String(performance.now());
      pictureWaiters.get(family)?.();
    };
    loader.src = wanted;
  }
}

function localTime(milliseconds) {
  return new Date(milliseconds).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false });
}

function showState() {
  // The last good screens stay while the extension has nothing to show.
  const families = state.devices?.[device]?.families ?? {};
  if (Object.keys(families).length > 0) {
    if (structure() !== layoutKey) layOut();
    for (const [family, info] of Object.entries(families)) {
      const widget = document.getElementById("widget-" + family);
      if (widget) updateWidget(widget, info);
    }
  }
  document.getElementById("lock-time").textContent = state.clock.time;
  document.getElementById("lock-date").textContent = state.clock.date;
  document.querySelector("#home .status-time").textContent = state.clock.time;
  const status = document.getElementById("status");
  if (state.hasEntry) {
    const title = element("strong", { id: "now-playing-title", textContent: state.title });
    status.replaceChildren("Now playing: ", title, " — " + state.artist,
                           element("span", { id: "now-playing-state", textContent: " · " + (state.playing ? "playing" : "paused") + (state.starred ? " · starred" : "") }));
  } else {
    status.textContent = "Nothing yet: the extension has given no timeline.";
  }
  showProblems();
  const log = document.getElementById("log");
  log.replaceChildren(...state.log.slice().reverse().map((entry) => {
    const item = element("li");
    const time = element("time", { textContent: localTime(entry.time) });
    time.dateTime = new Date(entry.time).toISOString();
    item.append(time, entry.text);
    if (entry.count > 1) {
      const count = element("span", { className: "count", textContent: "×" + entry.count });
      count.setAttribute("aria-label", entry.count + " times");
      item.append(count);
    }
    return item;
  }));
}

function showProblems() {
  const problem = state.problems.extension;
  const extension = document.getElementById("banner-extension");
  extension.hidden = !problem || dismissedProblems.has(problem.number);
  if (problem) {
    extension.querySelector("p").textContent = "The widget extension failed: " + problem.message;
    extension.dataset.number = problem.number;
  }
  document.getElementById("banner-host").hidden = !state.problems.hostApplicationAway;
}

function showOffline(message) {
  const banner = document.getElementById("banner-offline");
  if (message) banner.querySelector("p").textContent = message;
  banner.hidden = false;
}

let events = null;
// One stream for the device shown: a new device is a new stream.
function connect() {
  events?.close();
  events = new EventSource("/events" + (device ? "?device=" + encodeURIComponent(device) : ""));
  events.addEventListener("open", () => { document.getElementById("banner-offline").hidden = true; });
  // The browser reconnects by itself; the banner stays until it has.
  events.addEventListener("error", () => showOffline());
  events.addEventListener("state", (event) => {
    state = JSON.parse(event.data);
    if (!device) { device = state.device; devicePicker.value = device; }
    showState();
  });
  events.addEventListener("pictures", (event) => {
    tags = JSON.parse(event.data);
    showPictures(false);
  });
}

document.getElementById("banner-extension").querySelector("button").addEventListener("click", () => {
  const banner = document.getElementById("banner-extension");
  dismissedProblems.add(Number(banner.dataset.number));
  banner.hidden = true;
});
const devicePicker = document.getElementById("device");
devicePicker.value = device;
devicePicker.addEventListener("change", () => {
  device = devicePicker.value;
  localStorage.setItem("melodrift.device", device);
  connect();
});
const wallpaperPicker = document.getElementById("wallpaper");
wallpaperPicker.value = localStorage.getItem("melodrift.wallpaper") || "dark";
document.body.dataset.wallpaper = wallpaperPicker.value;
wallpaperPicker.addEventListener("change", () => {
  document.body.dataset.wallpaper = wallpaperPicker.value;
  localStorage.setItem("melodrift.wallpaper", wallpaperPicker.value);
});
for (const icons of document.querySelectorAll(".status-icons")) icons.innerHTML = kStatusIcons;
// A new zoom or window width: the screens are laid out again when their points or pictures change.
window.addEventListener("resize", () => {
  if (!state?.devices?.[device]) return;
  const next = scaling();
  if (next.scale !== shown.scale || next.pt !== shown.pt) layOut();
});
connect();
</script>
</body>
</html>
)PAGE";
  return kPage;
}

}  // namespace platform
