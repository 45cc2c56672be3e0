"use strict";
// Everything the server sends is data: it is put on the page as text, never as markup.
const kFamilies = {
  home: ["systemSmall", "systemMedium", "systemLarge"],
  lock: ["accessoryInline", "accessoryCircular", "accessoryRectangular"],
};
const kStatusIcons = '<svg viewBox="0 0 18 12"><rect x="0" y="8" width="3" height="4" rx="1"/><rect x="5" y="5" width="3" height="7" rx="1"/><rect x="10" y="2.5" width="3" height="9.5" rx="1"/><rect x="15" y="0" width="3" height="12" rx="1"/></svg>' +
  '<svg viewBox="0 0 26 12"><rect x="0.5" y="0.5" width="22" height="11" rx="3.5" fill="none" stroke="currentColor"/><rect x="2" y="2" width="16" height="8" rx="2"/><rect x="24" y="4" width="2" height="4" rx="1"/></svg>';

// The run's secret, from the address widget-host serve printed. Every request carries it in a
// header, which no other site or port can read or send; it never rides in a picture's address.
const secret = new URLSearchParams(location.search).get("token") ?? "";
const kSecretHeader = "X-Melodrift-Secret";
const request = (path, options = {}) => fetch(path, { ...options, headers: { [kSecretHeader]: secret } });
const kEarlierRun = "This page belongs to an earlier run of widget-host serve: open the address it printed.";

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
// Each answer says what came of the tap; the last is kept on the page for whoever wants it.
function post(path, parameters) {
  const query = new URLSearchParams({ ...parameters, device });
  taps = taps.then(async () => {
    try {
      const response = await request(path + "?" + query, { method: "POST" });
      if (response.status === 403) showOffline(kEarlierRun);
      if (response.ok) document.body.dataset.lastTap = (await response.json()).result;
    } catch {
      showOffline();
    }
  });
}

// A widget tap carries the tag of the picture it was made on: a tap on a picture the widget has
// since changed from is refused, never run on a layout the user did not see.
const seenTag = (family) => document.getElementById("picture-" + family)?.dataset.tag ?? "";

// A picture fetched with the secret, shown through an address of its own that dies with it.
async function fetchPicture(path) {
  const response = await request(path);
  if (response.status === 403) showOffline(kEarlierRun);
  if (!response.ok) return null;
  return URL.createObjectURL(await response.blob());
}
function showPicture(img, url) {
  if (img.src.startsWith("blob:")) URL.revokeObjectURL(img.src);
  img.src = url;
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
    post("/tap", { family, ...pointIn(widget, event), tag: seenTag(family) });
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
        // A key press aims at the button as the latest state lays it out, not at a picture.
        post("/tap", { family, ...point, tag: event.detail === 0 ? (tags[device]?.[family] ?? "") : seenTag(family) });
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
  // Right to left the home screen is mirrored: a small widget sits at the right.
  const mirrored = state.direction === "rtl";
  let y = 64;
  for (const family of kFamilies.home) {
    const info = families[family];
    if (!info) continue;
    const widget = buildWidget(family, info);
    place(widget, mirrored ? screen.width - margin - info.width : margin, y, info);
    home.append(widget);
    y += info.height + gap;
  }
  // The lock screen as the host lays it out: the inline accessory in the date's line, the
  // others in the row under the clock, the controls above the home indicator.
  const lock = document.getElementById("lock");
  const places = screen.lockScreen;
  const inline = families.accessoryInline;
  if (inline) {
    const widget = buildWidget("accessoryInline", inline);
    place(widget, (screen.width - inline.width) / 2, places.dateLine.y + (places.dateLine.height - inline.height) / 2, inline);
    lock.append(widget);
  }
  for (const family of ["accessoryCircular", "accessoryRectangular"]) {
    if (!families[family]) continue;
    const widget = buildWidget(family, families[family]);
    place(widget, places[family].x, places[family].y, families[family]);
    lock.append(widget);
  }
  state.controls.forEach((control, index) => {
    const slot = places.controls[index];
    const button = element("button", { type: "button", className: "control", id: "control-" + index });
    button.setAttribute("aria-label", control.displayName);
    const img = element("img", { alt: "" });
    img.onload = () => {
      const pt = img.naturalWidth / pictureScale();
      button.style.width = img.naturalWidth / window.devicePixelRatio + "px";
      button.style.height = img.naturalHeight / window.devicePixelRatio + "px";
      button.style.left = px(slot.x + (slot.width - pt) / 2);
    };
    img.dataset.control = String(index);
    button.style.top = px(slot.y);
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
  return JSON.stringify([device, state?.direction, screen?.width, screen?.controlWidth, screen?.lockScreen, families, state?.controls?.map((control) => control.displayName)]);
}
function showPictures(all) {
  const deviceTags = tags[device] || {};
  // The lock screen's pictures are drawn in a tone for the wallpaper behind them.
  const wallpaper = document.body.dataset.wallpaper;
  for (const img of document.querySelectorAll(".control img")) {
    const wanted = `/control.png?index=${img.dataset.control}&device=${encodeURIComponent(device)}&scale=${pictureScale()}&wallpaper=${wallpaper}`;
    if (img.dataset.wanted === wanted) continue;
    img.dataset.wanted = wanted;
    fetchPicture(wanted).then((url) => { if (url && img.dataset.wanted === wanted) showPicture(img, url); }, () => {});
  }
  for (const img of document.querySelectorAll(".widget img")) {
    const family = img.dataset.family;
    const tag = deviceTags[family];
    const wanted = `/widget.png?family=${encodeURIComponent(family)}&device=${encodeURIComponent(device)}&scale=${pictureScale()}&wallpaper=${wallpaper}&tag=${encodeURIComponent(tag ?? "")}`;
    if (!all && img.dataset.wanted === wanted) continue;
    img.dataset.wanted = wanted;
    // Loaded aside and swapped in whole, so the widget never flashes empty.
    fetchPicture(wanted).then(async (url) => {
      if (!url) return;
      const loader = new Image();
      loader.src = url;
      await loader.decode().catch(() => {});
      if (img.dataset.wanted !== wanted) {
        URL.revokeObjectURL(url);
        return;
      }
      showPicture(img, url);
      img.dataset.shown = wanted;
      img.dataset.tag = tag ?? "";
      img.dataset.loadedAt = String(performance.now());
      pictureWaiters.get(family)?.();
    }, () => {});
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
  placeDateLine();
  showLockTones();
  document.querySelector("#home .status-time").textContent = state.clock.time;
  const status = document.getElementById("status");
  if (state.hasEntry) {
    const title = element("strong", { id: "now-playing-title", textContent: state.title });
    status.replaceChildren("Now playing: ", title, " — " + state.subtitle,
                           element("span", { id: "now-playing-state", textContent: state.status.map((word) => " · " + word).join("") }));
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

// The date's line: the date alone, centred; with an inline accessory, the date's short form and
// then what the accessory draws, centred together (right to left, the date at the right).
function placeDateLine() {
  const date = document.getElementById("lock-date");
  const screen = state?.devices?.[device];
  const inline = screen?.families?.accessoryInline;
  const widget = document.getElementById("widget-accessoryInline");
  if (!inline?.content || !widget) {
    date.textContent = state.clock.date;
    Object.assign(date.style, { left: "", right: "", textAlign: "" });
    return;
  }
  date.textContent = state.clock.shortDate;
  const range = document.createRange();
  range.selectNodeContents(date);
  const dateWidth = range.getBoundingClientRect().width / shown.pt;
  const gap = 8;
  const content = inline.content;
  const start = Math.max(0, (screen.width - dateWidth - gap - content.width) / 2);
  const rtl = state.direction === "rtl";
  Object.assign(date.style, rtl ? { left: "auto", right: px(start), textAlign: "right" } : { left: px(start), right: "auto", textAlign: "left" });
  const contentStart = rtl ? screen.width - start - dateWidth - gap - content.width : start + dateWidth + gap;
  widget.style.left = px(contentStart - content.x);
}

// The lock screen's date, clock and status bar in the tone the host draws the accessories in there.
function showLockTones() {
  const tones = state?.devices?.[device]?.lockScreen?.tones?.[document.body.dataset.wallpaper];
  if (!tones) return;
  document.getElementById("lock-date").style.color = tones.dateLine;
  document.getElementById("lock-time").style.color = tones.clock;
  document.querySelector("#lock .status-bar").style.color = tones.dateLine;
}

function showProblems() {
  const problem = state.problems.extension;
  const extension = document.getElementById("banner-extension");
  extension.hidden = !problem || dismissedProblems.has(problem.number);
  if (problem) {
    extension.querySelector("p").textContent = "The widget extension failed: " + problem.message;
    extension.dataset.number = problem.number;
  }
  document.getElementById("banner-app").hidden = !state.problems.appAway;
}

function showOffline(message) {
  const banner = document.getElementById("banner-offline");
  if (message) banner.querySelector("p").textContent = message;
  banner.hidden = false;
}

// What the event stream says, from this tab's own stream or another tab's.
function receive(name, data) {
  if (name === "state") {
    state = data;
    if (!device) { device = state.device; devicePicker.value = device; }
    showState();
  } else if (name === "pictures") {
    tags = data;
    showPictures(false);
  } else if (name === "connection") {
    if (data.online) document.getElementById("banner-offline").hidden = true;
    else showOffline(data.message);
  }
}

// One event stream serves all of a browser's tabs of this run: the tab that holds the lock reads
// it and passes each event on, so any number of tabs costs the browser one connection of the few it
// opens to a server. Without locks (a page not on a loopback address) each tab reads its own.
const sharedName = "melodrift-events-" + secret;
const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(sharedName) : null;
const latest = new Map();
function spread(name, data) {
  latest.set(name, data);
  channel?.postMessage({ name, data });
  receive(name, data);
}
if (channel) {
  channel.onmessage = ({ data: message }) => {
    // A tab that joins asks for what the stream said so far.
    if (message.hello) {
      for (const [name, data] of latest) channel.postMessage({ name, data });
    } else {
      receive(message.name, message.data);
    }
  };
}

// Server-sent events, read from a fetch so the request carries the secret's header.
async function readEvents(response) {
  const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
  let buffer = "";
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return;
    buffer += value;
    for (let end = buffer.indexOf("\n\n"); end >= 0; end = buffer.indexOf("\n\n")) {
      const block = buffer.slice(0, end);
      buffer = buffer.slice(end + 2);
      let name = "message";
      const data = [];
      for (const line of block.split("\n")) {
        if (line.startsWith("event: ")) name = line.slice(7);
        else if (line.startsWith("data: ")) data.push(line.slice(6));
      }
      if (data.length > 0) spread(name, JSON.parse(data.join("\n")));
    }
  }
}

// Reads the stream until this tab closes, reconnecting a second after it breaks; a server of
// another run will never know this page, so then it stops.
async function followEvents() {
  for (;;) {
    try {
      const response = await request("/events");
      if (response.status === 403) {
        spread("connection", { online: false, message: kEarlierRun });
        return;
      }
      if (response.ok) {
        spread("connection", { online: true });
        await readEvents(response);
      }
    } catch {
      // Reconnected below.
    }
    spread("connection", { online: false });
    await new Promise((done) => setTimeout(done, 1000));
  }
}

// The server lays out only the devices its pages show.
function showDevice() {
  if (device) request("/devices?device=" + encodeURIComponent(device), { method: "POST" }).catch(() => {});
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
  showDevice();
  if (state) showState();
});
const wallpaperPicker = document.getElementById("wallpaper");
wallpaperPicker.value = localStorage.getItem("melodrift.wallpaper") || "dark";
document.body.dataset.wallpaper = wallpaperPicker.value;
wallpaperPicker.addEventListener("change", () => {
  document.body.dataset.wallpaper = wallpaperPicker.value;
  localStorage.setItem("melodrift.wallpaper", wallpaperPicker.value);
  if (state?.devices?.[device]) { showPictures(false); showLockTones(); }
});
for (const icons of document.querySelectorAll(".status-icons")) icons.innerHTML = kStatusIcons;
// A new zoom or window width: the screens are laid out again when their points or pictures change.
window.addEventListener("resize", () => {
  if (!state?.devices?.[device]) return;
  const next = scaling();
  if (next.scale !== shown.scale || next.pt !== shown.pt) layOut();
});
showDevice();
if (navigator.locks) {
  navigator.locks.request(sharedName, followEvents);
  channel?.postMessage({ hello: true });
} else {
  followEvents();
}
