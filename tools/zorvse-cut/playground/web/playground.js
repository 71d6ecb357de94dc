// The playground page: draws gestures over the photo with pointer events and
// sends them to the server's JSON API (see `zorvse-cut serve --help`).
"use strict";

const $ = (id) => document.getElementById(id);
const photo = $("photo");
const overlay = $("overlay");
const photoContext = photo.getContext("2d");
const overlayContext = overlay.getContext("2d");

const page = {
  state: null,          // the server's last state
  outline: [],          // contours of the shown result, [[x, y], ...] each
  early: null,          // contours of the running cut's quick result, shown until its answer
  ticket: Date.now(),   // the number of the last cut sent, for its quick result
  image: null,          // the photo, decoded
  cutout: null,         // its ImageData, whose alpha the cut-out view sets
  mask: null,           // the shown mask, one byte a pixel (255 = object)
  shown: null,          // what the photo canvas shows: "photo" or "cutout"
  maskStale: true,      // the cut-out view needs the mask again
  stroke: null,         // the gesture being drawn: {tool, points}
  box: null,            // the box of the result shown, [[x1, y1], [x2, y2]], while it shows
  fit: true,            // the picture fits the viewport, else at 100 %
  pending: 0,           // requests in flight
  spinnerDelayMs: 150,  // a gesture shows the spinner once it has run this long
  queue: Promise.resolve(),
  log: [],              // every gesture request sent: {path, body}
};
window.playground = page;

// ---- Talking to the server -------------------------------------------------

// A message in the status line: an error, or a warning about a result shown.
function showError(message, kind = "error") {
  $("error-text").textContent = message;
  $("error-text").title = message;
  $("error").classList.toggle("warning", kind === "warning");
  $("error").hidden = false;
}

function clearError() {
  $("error").hidden = true;
}

function setPending(delta) {
  page.pending += delta;
  document.body.dataset.pending = String(page.pending);
}

// One request; resolves to the parsed JSON answer, or null after showing
// the server's error in the page.
async function api(method, path, body, contentType = "application/json") {
  setPending(1);
  try {
    const init = { method, headers: {} };
    if (body instanceof FormData) {
      init.body = body;  // the browser writes the form's Content-Type, boundary and all
    } else if (body !== undefined) {
      init.body = contentType === "application/json" ? JSON.stringify(body) : body;
      init.headers["Content-Type"] = contentType;
    }
    const response = await fetch(path, init);
    let answer = null;
    try {
      answer = await response.json();
    } catch (e) {
      answer = null;
    }
    if (!response.ok) {
      showError((answer && answer.error) || `${path}: HTTP ${response.status}`);
      return null;
    }
    return answer;
  } catch (e) {
    showError(`${path}: the server did not answer (${e.message})`);
    return null;
  } finally {
    setPending(-1);
  }
}

// Gestures go one after another, in the order they were made.
function enqueue(work) {
  page.queue = page.queue.then(work, work);
  return page.queue;
}

// The cut whose quick result the page shows: on a large photo the server has
// the box's cut of a small copy long before the full-resolution edge is done.
// (Outlines and brushes have one too, but they end soon after it: showing it
// would only delay their final result.)
const CUTS = ["/api/box"];

// Waits beside the cut for its quick result and shows it, unless the cut's
// own answer came first; resolves when done or aborted.
async function showQuickResult(ticket, signal, entry, start) {
  try {
    const response = await fetch(`/api/early?ticket=${ticket}`, { signal });
    const answer = response.ok ? await response.json() : null;
    if (!answer || !answer.early || signal.aborted) return;
    page.early = answer.early.outline;
    entry.earlyMs = performance.now() - start;
    document.body.dataset.early = String(ticket);
    renderOverlay();
  } catch (e) {
    // Aborted by the cut's answer, or the server went away: nothing to show.
  }
}

// A gesture: shows the spinner while it runs, the quick result of a cut as
// soon as it is there, then the result.
function sendGesture(path, body) {
  return enqueue(async () => {
    const entry = { path, body: body === undefined ? null : body };
    page.log.push(entry);
    // Any other gesture takes the result away from the box that made it.
    if (path !== "/api/box") page.box = null;
    const start = performance.now();
    const spinner = setTimeout(() => { $("busy").hidden = false; }, page.spinnerDelayMs);
    const ticket = CUTS.includes(path) ? ++page.ticket : 0;
    const posted = api("POST", ticket ? `${path}?ticket=${ticket}` : path, body);
    const quick = ticket ? new AbortController() : null;
    if (quick) showQuickResult(ticket, quick.signal, entry, start);
    const answer = await posted;
    if (quick) quick.abort();
    clearTimeout(spinner);
    $("busy").hidden = true;
    // The answer replaces the quick result: the cut's own, or after a cancel
    // what was shown before.
    page.early = null;
    if (answer) await showGestureAnswer(answer);
    else renderOverlay();
    // From sending to the result drawn: what the user waits for.
    entry.ms = performance.now() - start;
  });
}

async function showGestureAnswer(answer) {
  page.outline = answer.outline || [];
  // A box that changed nothing leaves no box behind.
  if (answer.outcome === "cancelled" || answer.outcome === "no-result") page.box = null;
  showState(answer);
  if (answer.outcome === "cancelled") showError("Cancelled: nothing changed.");
  else if (answer.outcome === "no-result") showError("The cut took too long and gave no result: nothing changed.");
  else if (answer.outcome === "no-object") showError(answer.message || "no object found inside the box", "warning");
  else if (answer.outcome === "whole-picture")
    showError(answer.message || "the box covers the whole picture: draw it around the object", "warning");
  else clearError();
  page.maskStale = true;
  await renderPhoto();
  renderOverlay();
}

function showState(state) {
  page.state = state;
  // Undo past the first result shows the plain photo again, which the
  // library's canUndo does not count.
  $("undo").disabled = !(state.canUndo || state.hasResult);
  $("redo").disabled = !state.canRedo;
  const g = state.lastGesture;
  $("last-gesture").textContent = g
    ? `Last: ${g.verb} ${g.ms.toFixed(0)} ms (${g.outcome}) at ${new Date(g.at).toLocaleTimeString()}`
    : "No gesture yet";
  showPictureList(state);
}

// ---- The list of pictures ----------------------------------------------------
//
// The pictures given on the command line, showing the one shown (or
// "Uploaded photo", there only while an upload is shown). A <select> reports
// only a change, so while it is pressed open nothing is selected: every
// entry, the shown one too, can then be chosen, to start afresh on it.

const list = {
  element: $("pictures"),
  uploaded: null,  // the "Uploaded photo" entry, while an upload is shown
  shown: "",       // the value of the entry shown
};

function showPictureList(state) {
  const select = list.element;
  const names = state.pictures || [];
  if (names.length === 0) return;
  if (select.options.length === 0) {
    names.forEach((name, i) => select.add(new Option(name, String(i))));
    select.hidden = false;
  }
  const upload = state.picture !== null && state.pictureIndex === null;
  if (upload && !list.uploaded) {
    list.uploaded = new Option("Uploaded photo", "upload");
    list.uploaded.disabled = true;
    select.add(list.uploaded);
  } else if (!upload && list.uploaded) {
    list.uploaded.remove();
    list.uploaded = null;
  }
  list.shown = upload ? "upload" : state.pictureIndex === null ? "" : String(state.pictureIndex);
  select.value = list.shown;
}

function openPictureList() {
  if (list.element.options.length > 0) list.element.selectedIndex = -1;
}

function closePictureList() {
  if (list.element.selectedIndex === -1) list.element.value = list.shown;
}

list.element.addEventListener("mousedown", openPictureList);
list.element.addEventListener("blur", closePictureList);
list.element.addEventListener("keydown", (event) => {
  if (event.key === "Escape") closePictureList();
});

list.element.addEventListener("change", () => {
  const index = Number(list.element.value);
  enqueue(async () => {
    const answer = await api("POST", "/api/open", { index });
    if (answer) {
      clearError();
      await loadPicture();
    } else {
      list.element.value = list.shown;
    }
  });
});

page.sendGesture = sendGesture;

// ---- The picture -----------------------------------------------------------

async function loadPicture() {
  const state = await api("GET", "/api/state");
  if (!state) return;
  showState(state);
  if (!state.picture) {
    $("empty").hidden = false;
    return;
  }
  const response = await fetch(`/api/picture?t=${Date.now()}`);
  const image = await createImageBitmap(await response.blob());
  page.image = image;
  page.cutout = null;
  page.shown = null;
  page.box = null;
  for (const c of [photo, overlay]) {
    c.width = image.width;
    c.height = image.height;
  }
  $("empty").hidden = true;
  layoutStage();
  page.outline = (await api("GET", "/api/outline.json")) || [];
  page.maskStale = true;
  await renderPhoto();
  renderOverlay();
  document.body.dataset.picture = `${image.width}x${image.height}`;
}

// The photo, or in the cut-out view the photo with the mask as its alpha
// over the page's checkerboard. The mask comes as raw bytes, one a pixel:
// no encoding on the server, no decoding here. Before a result the cut-out
// view shows the photo, to draw the box on.
async function renderPhoto() {
  if (!page.image) return;
  const view = document.querySelector("input[name=view]:checked").value;
  if (view === "preview" || !(page.state && page.state.hasResult)) {
    // The photo itself does not change with a gesture.
    if (page.shown !== "photo") photoContext.drawImage(page.image, 0, 0);
    page.shown = "photo";
    return;
  }
  if (page.maskStale) {
    setPending(1);
    try {
      const response = await fetch(`/api/mask.raw?t=${Date.now()}`);
      if (!response.ok) return;
      page.mask = new Uint8Array(await response.arrayBuffer());
      page.maskStale = false;
    } finally {
      setPending(-1);
    }
  }
  if (!page.cutout) {
    photoContext.drawImage(page.image, 0, 0);
    page.cutout = photoContext.getImageData(0, 0, photo.width, photo.height);
  }
  const d = page.cutout.data;
  const m = page.mask;
  if (m.length * 4 !== d.length) return;
  for (let i = 0, j = 3; i < m.length; ++i, j += 4) d[j] = m[i];
  photoContext.putImageData(page.cutout, 0, 0);
  page.shown = "cutout";
}

// The outline of the shown result and the gesture being drawn.
function renderOverlay() {
  const c = overlayContext;
  c.clearRect(0, 0, overlay.width, overlay.height);
  const scale = overlay.width / Math.max(1, overlay.getBoundingClientRect().width);
  c.lineJoin = "round";
  c.lineCap = "round";
  c.strokeStyle = "#ffff00";
  c.lineWidth = 2 * scale;
  for (const contour of page.early || page.outline) {
    if (contour.length < 2) continue;
    c.beginPath();
    c.moveTo(contour[0][0] + 0.5, contour[0][1] + 0.5);
    for (const [x, y] of contour) c.lineTo(x + 0.5, y + 0.5);
    c.closePath();
    c.stroke();
  }
  const s = page.stroke;
  if (!s && page.box) drawBox(c, page.box[0], page.box[1], scale);
  if (!s || s.points.length === 0) return;
  const p = s.points;
  if (s.tool === "box") {
    drawBox(c, p[0], p[p.length - 1], scale);
    return;
  }
  c.beginPath();
  c.moveTo(p[0][0], p[0][1]);
  for (const [x, y] of p) c.lineTo(x, y);
  const adds = s.tool.endsWith("fg") || s.tool === "outline-add";
  if (s.tool.startsWith("outline")) {
    c.closePath();
    c.fillStyle = adds ? "rgba(0, 200, 0, 0.25)" : "rgba(230, 0, 0, 0.25)";
    c.fill();
    c.strokeStyle = adds ? "#00c000" : "#e00000";
    c.lineWidth = 2 * scale;
  } else {
    c.strokeStyle = adds ? "rgba(0, 200, 0, 0.5)" : "rgba(230, 0, 0, 0.5)";
    c.lineWidth = 2 * radius() + 1;
  }
  c.stroke();
}

// A box from corner a to corner b, both inclusive: dashed, as while dragging.
function drawBox(c, a, b, scale) {
  c.setLineDash([6 * scale, 4 * scale]);
  c.strokeStyle = "#00e0ff";
  c.lineWidth = 2 * scale;
  c.strokeRect(Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.abs(b[0] - a[0]) + 1, Math.abs(b[1] - a[1]) + 1);
  c.setLineDash([]);
}

// ---- Drawing gestures --------------------------------------------------------

function tool() {
  return document.querySelector("input[name=tool]:checked").value;
}

function radius() {
  return Number($("radius").value);
}

// A pointer position in picture pixels, kept inside the picture.
function picturePoint(event) {
  const r = overlay.getBoundingClientRect();
  const x = Math.floor(((event.clientX - r.left) * overlay.width) / r.width);
  const y = Math.floor(((event.clientY - r.top) * overlay.height) / r.height);
  return [Math.min(Math.max(x, 0), overlay.width - 1), Math.min(Math.max(y, 0), overlay.height - 1)];
}

overlay.addEventListener("pointerdown", (event) => {
  if (!page.image || event.button !== 0) return;
  overlay.setPointerCapture(event.pointerId);
  page.stroke = { tool: tool(), points: [picturePoint(event)] };
  page.box = null;
  renderOverlay();
});

overlay.addEventListener("pointermove", (event) => {
  const s = page.stroke;
  if (!s) return;
  const p = picturePoint(event);
  const last = s.points[s.points.length - 1];
  if (s.tool === "box") s.points = [s.points[0], p];
  else if (p[0] !== last[0] || p[1] !== last[1]) s.points.push(p);
  renderOverlay();
});

overlay.addEventListener("pointerup", (event) => {
  const s = page.stroke;
  if (!s) return;
  page.stroke = null;
  const p = picturePoint(event);
  const last = s.points[s.points.length - 1];
  if (s.tool === "box") s.points = [s.points[0], p];
  else if (p[0] !== last[0] || p[1] !== last[1]) s.points.push(p);
  finishGesture(s);
  renderOverlay();
});

overlay.addEventListener("pointercancel", () => {
  page.stroke = null;
  renderOverlay();
});

function finishGesture(s) {
  const points = s.points;
  const [kind, mode] = s.tool.split("-");
  if (kind === "box") {
    const [a, b] = [points[0], points[points.length - 1]];
    if (Math.abs(b[0] - a[0]) < 2 || Math.abs(b[1] - a[1]) < 2) {
      showError("Drag a rectangle around the object (a click is not a box).");
      return;
    }
    // The box stays drawn while it is cut and while its result shows.
    page.box = [a, b];
    sendGesture("/api/box", { x1: a[0], y1: a[1], x2: b[0], y2: b[1] });
  } else if (kind === "outline") {
    if (points.length < 3) {
      showError("Draw an outline around the part to add or remove.");
      return;
    }
    sendGesture("/api/outline", { mode, points });
  } else {
    sendGesture(kind === "brush" ? "/api/brush" : "/api/touchup", { mode, radius: radius(), points });
  }
}

// ---- Buttons and keys --------------------------------------------------------

function undo() {
  if (page.state && (page.state.canUndo || page.state.hasResult)) sendGesture("/api/undo");
}

function redo() {
  if (page.state && page.state.canRedo) sendGesture("/api/redo");
}

$("undo").addEventListener("click", undo);
$("redo").addEventListener("click", redo);
$("reset").addEventListener("click", () => sendGesture("/api/reset"));
$("cancel").addEventListener("click", async () => {
  const answer = await api("POST", "/api/cancel");
  if (answer && !answer.cancelRequested) showError("Too late to cancel: the cut had already finished.", "warning");
});
$("error-close").addEventListener("click", clearError);

document.addEventListener("keydown", (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  const key = event.key.toLowerCase();
  if (key === "z" && !event.shiftKey) undo();
  else if ((key === "z" && event.shiftKey) || key === "y") redo();
  else return;
  event.preventDefault();
});

$("radius").addEventListener("input", () => {
  $("radius-value").textContent = $("radius").value;
});

for (const input of document.querySelectorAll("input[name=view]"))
  input.addEventListener("change", () => {
    renderPhoto();
    renderOverlay();
  });

// ---- Fit and 100 % -------------------------------------------------------------

// The picture's size on screen: at 100 % one pixel of it a CSS pixel; in Fit
// the largest the viewport shows whole, whatever the toolbar's height (a
// small photo is enlarged). The viewport's size is measured, so this runs
// again whenever it changes.
function layoutStage() {
  if (!page.image) return;
  const viewport = $("viewport");
  viewport.classList.toggle("fit", page.fit);
  let scale = 1;
  if (page.fit) {
    const s = getComputedStyle(viewport);
    const width = viewport.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    const height = viewport.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom);
    scale = Math.max(0, Math.min(width / photo.width, height / photo.height));
  }
  const width = `${Math.floor(photo.width * scale)}px`;
  const height = `${Math.floor(photo.height * scale)}px`;
  for (const c of [photo, overlay]) {
    c.style.width = width;
    c.style.height = height;
  }
  $("zoom").textContent = page.fit ? "100 %" : "Fit";
  renderOverlay();
}

new ResizeObserver(layoutStage).observe($("viewport"));

$("zoom").addEventListener("click", () => {
  page.fit = !page.fit;
  layoutStage();
});

$("upload").addEventListener("change", async () => {
  const file = $("upload").files[0];
  if (!file) return;
  await enqueue(async () => {
    // As a form: the server then names the file in what it answers.
    const form = new FormData();
    form.append("file", file, file.name);
    const answer = await api("POST", "/api/upload", form);
    if (answer) {
      clearError();
      await loadPicture();
    }
  });
  $("upload").value = "";
});

// A reload may bring the slider's value back.
$("radius-value").textContent = $("radius").value;
enqueue(loadPicture);
