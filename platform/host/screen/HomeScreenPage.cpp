#include "platform/host/screen/HomeScreenPage.h"

namespace platform {

std::string_view homeScreenHtml() {
  static constexpr std::string_view kPage = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Melodrift widgets</title>
<style>
  body { margin: 0; font-family: Inter, system-ui, sans-serif; background: #111; color: #eee; }
  main { display: flex; gap: 32px; padding: 24px; flex-wrap: wrap; align-items: flex-start; }
  .screen { border-radius: 36px; padding: 24px; display: grid; gap: 20px; }
  .home { background: linear-gradient(160deg, #2b3a67, #6b3f73 60%, #b0655a); width: 338px; }
  .lock { background: linear-gradient(200deg, #16324f, #3d5a80 55%, #98c1d9); width: 338px; }
  .row { display: flex; gap: 22px; align-items: center; flex-wrap: wrap; }
  figure { margin: 0; }
  figcaption { font-size: 11px; opacity: 0.75; margin-top: 4px; }
  img.widget { display: block; cursor: pointer; user-select: none; }
  img.control { display: block; cursor: pointer; }
  aside { flex: 1 1 300px; max-width: 420px; }
  #status { font-size: 13px; margin-bottom: 12px; }
  #log { font: 12px ui-monospace, monospace; list-style: none; padding: 0; margin: 0;
         max-height: 560px; overflow-y: auto; }
  #log li { padding: 3px 0; border-bottom: 1px solid #333; }
</style>
</head>
<body>
<main>
  <section class="screen home" aria-label="Home screen">
    <div class="row">
      <figure><img class="widget" id="widget-systemSmall" data-family="systemSmall" alt="small widget"><figcaption>systemSmall</figcaption></figure>
    </div>
    <figure><img class="widget" id="widget-systemMedium" data-family="systemMedium" alt="medium widget"><figcaption>systemMedium</figcaption></figure>
    <figure><img class="widget" id="widget-systemLarge" data-family="systemLarge" alt="large widget"><figcaption>systemLarge</figcaption></figure>
  </section>
  <section class="screen lock" aria-label="Lock screen">
    <figure><img class="widget" id="widget-accessoryInline" data-family="accessoryInline" alt="inline accessory"><figcaption>accessoryInline</figcaption></figure>
    <div class="row">
      <figure><img class="widget" id="widget-accessoryCircular" data-family="accessoryCircular" alt="circular accessory"><figcaption>accessoryCircular</figcaption></figure>
      <figure><img class="widget" id="widget-accessoryRectangular" data-family="accessoryRectangular" alt="rectangular accessory"><figcaption>accessoryRectangular</figcaption></figure>
    </div>
    <div class="row" id="controls"></div>
  </section>
  <aside>
    <div id="status">Connecting…</div>
    <ul id="log"></ul>
  </aside>
</main>
<script>
"use strict";
let tick = 0;
let controlsShown = false;

function refreshImages() {
  tick += 1;
  for (const img of document.querySelectorAll("img.widget")) {
    const next = "/widget.png?family=" + encodeURIComponent(img.dataset.family) + "&t=" + tick;
    const loader = new Image();
    loader.onload = () => {
      img.src = loader.src;
      img.style.width = (loader.naturalWidth / 2) + "px";
      img.style.height = (loader.naturalHeight / 2) + "px";
      img.dataset.loaded = String(tick);
    };
    loader.src = next;
  }
}

function showControls(controls) {
  if (controlsShown) return;
  controlsShown = true;
  const row = document.getElementById("controls");
  controls.forEach((control, index) => {
    const figure = document.createElement("figure");
    const img = document.createElement("img");
    img.className = "control";
    img.id = "control-" + index;
    img.alt = control.displayName;
    img.src = "/control.png?index=" + index;
    img.onload = () => { img.style.width = (img.naturalWidth / 2) + "px"; };
    img.addEventListener("click", () => post("/tap-control?index=" + index));
    // The picture shows the control's name already.
    figure.append(img);
    row.append(figure);
  });
}

function showLog(entries) {
  const list = document.getElementById("log");
  list.replaceChildren(...entries.slice().reverse().map((entry) => {
    const item = document.createElement("li");
    item.textContent = entry.time + "  " + entry.text;
    return item;
  }));
}

async function post(url) {
  await fetch(url, { method: "POST" });
  await refreshState();
  refreshImages();
}

async function refreshState() {
  const response = await fetch("/state");
  const state = await response.json();
  const status = document.getElementById("status");
  status.textContent = "";
  const title = document.createElement("strong");
  title.id = "now-playing-title";
  title.textContent = state.title;
  status.append("Timeline: ", title, " — " + state.artist + " · next reload " + state.reloadAt);
  showControls(state.controls);
  showLog(state.log);
}

for (const img of document.querySelectorAll("img.widget")) {
  img.addEventListener("click", (event) => {
    const rect = img.getBoundingClientRect();
    const x = (event.clientX - rect.left) * (img.naturalWidth / 2) / rect.width;
    const y = (event.clientY - rect.top) * (img.naturalHeight / 2) / rect.height;
    post("/tap?family=" + encodeURIComponent(img.dataset.family) + "&x=" + x.toFixed(1) + "&y=" + y.toFixed(1));
  });
}

refreshState().then(refreshImages);
setInterval(() => { refreshState(); refreshImages(); }, 1000);
</script>
</body>
</html>
)PAGE";
  return kPage;
}

}  // namespace platform
