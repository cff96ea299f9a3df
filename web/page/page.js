// The page around the game: options from the URL, the loading screen, the IndexedDB-backed
// store folder, touch and audio etiquette, and `window.contort` for whoever watches the run.
"use strict";
(function () {
  const cover = document.getElementById("cover");
  const bar = document.querySelector("#bar > div");
  const message = document.getElementById("message");
  const canvas = document.getElementById("canvas");
  const params = new URLSearchParams(location.search);
  const traceOn = ["1", "true", "yes"].includes(params.get("trace") || "");

  const contort = (window.contort = {
    events: [],      // analytics events, as the game sent them
    trace: [],       // trace lines (objects) when ?trace=1
    frame: -1,       // the last frame run
    started: false,  // the first frame has run
    finished: false, // the frame budget is spent
    failed: null,    // why the game could not start, when it could not
    persistent: false, // the store folder is backed by IndexedDB
    firstFrameMs: null, // from navigation to the first frame
    finishedMs: null,   // from navigation to the end of the last frame
    ticks: 0,        // frames run
    tickMs: 0,       // time spent inside those frames, the first (start-up) left out
    storeSaves: 0,   // syncs of the store folder to IndexedDB that succeeded
    storeSaving: false,
    /// World position [x, y, z] of the first object tagged `tag`, or null.
    position: (tag) => JSON.parse(Module.ccall("contort_tagged_position", "string", ["string"], [tag])),
    /// Whether the service worker holds the whole bundle.
    cached: async () => {
      const keys = await caches.keys();
      for (const k of keys.filter((k) => k.startsWith("contort-"))) {
        const cache = await caches.open(k);
        if ((await cache.match("contort.wasm")) && (await cache.match("contort.data")) && (await cache.match("./"))) return true;
      }
      return false;
    },
  });

  function fail(text) {
    if (contort.failed) return;
    contort.failed = text;
    cover.classList.remove("gone");
    cover.classList.add("failed");
    message.textContent = text;
  }

  const gl2 = document.createElement("canvas").getContext("webgl2");
  if (!gl2) {
    fail("This browser cannot show the game: it has no WebGL 2.");
    return;
  }

  // The command line's options, by the same names.
  const args = ["--data-dir", "/data", "--assets", "/assets"];
  const flag = (name) => ["1", "true", "yes", ""].includes(params.get(name));
  for (const name of ["autoplay", "headless"]) {
    if (params.has(name) && flag(name)) args.push("--" + name);
  }
  for (const name of ["seed", "scene", "frames"]) {
    if (params.has(name)) args.push("--" + name, params.get(name));
  }
  if (traceOn) args.push("--trace", "/tmp/trace.ndjson");
  const inputUrl = params.get("input");
  if (inputUrl) args.push("--input", "/tmp/input.ndjson");

  // Writes to the store are made durable one sync at a time; a write during a sync asks for one more.
  let syncing = false, syncAgain = false;
  function syncStore() {
    if (!contort.persistent) return;
    if (syncing) { syncAgain = true; return; }
    syncing = contort.storeSaving = true;
    Module.FS.syncfs(false, (err) => {
      syncing = contort.storeSaving = false;
      if (err) console.warn("contort: the store could not be saved to IndexedDB: " + err);
      else contort.storeSaves++;
      if (syncAgain) { syncAgain = false; syncStore(); }
    });
  }

  function mountStore() {
    const FS = Module.FS;
    FS.mkdir("/data");
    let idb = null;
    try { idb = window.indexedDB; } catch (e) { idb = null; }
    if (!idb) {
      console.warn("contort: IndexedDB is not available here: progress is kept for this session only");
      return;
    }
    FS.mount(Module.IDBFS, {}, "/data");
    Module.addRunDependency("store");
    FS.syncfs(true, (err) => {
      if (err) {
        console.warn("contort: IndexedDB is not available here: progress is kept for this session only");
      } else {
        contort.persistent = true;
      }
      Module.removeRunDependency("store");
    });
  }

  function fetchInput() {
    Module.addRunDependency("input");
    fetch(inputUrl).then((r) => {
      if (!r.ok) throw new Error("HTTP " + r.status);
      return r.text();
    }).then((text) => {
      Module.FS.writeFile("/tmp/input.ndjson", text);
      Module.removeRunDependency("input");
    }).catch((e) => fail("The input script " + inputUrl + " could not be loaded: " + e.message));
  }

  const vibrateOn = new Set(["FallingHigh", "FallingBack"]);

  window.Module = {
    canvas: canvas,
    arguments: args,
    preRun: [() => { mountStore(); if (inputUrl) fetchInput(); }],
    print: (text) => console.log(text),
    printErr: (text) => {
      if (text.startsWith("contort: ")) {
        // The game refused to start (a bad option or file): say why in the page.
        console.error(text);
        if (!contort.started) fail(text.slice(9));
      } else if (text.startsWith("error: ")) {
        console.error(text);
      } else {
        console.warn(text);
      }
    },
    setStatus: (text) => {
      // "Downloading data... (loaded/total)" while the asset bundle comes in.
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
      if (m && Number(m[2]) > 0) bar.style.width = ((100 * Number(m[1])) / Number(m[2])).toFixed(1) + "%";
      if (text && !contort.failed) message.textContent = text.replace(/\.\.\..*$/, "…");
    },
    monitorRunDependencies: () => {},
    onAbort: (what) => fail("The game stopped: " + what),
    contortTrace: (line) => {
      const event = JSON.parse(line);
      if (event.type === "player" && vibrateOn.has(event.state) && navigator.vibrate && navigator.userActivation &&
          navigator.userActivation.hasBeenActive) {
        navigator.vibrate(60);
      }
      if (!traceOn) return;
      console.log(line);
      contort.trace.push(event);
    },
    contortEvent: (text) => {
      const event = JSON.parse(text);
      console.log("analytics " + text);
      contort.events.push(event);
    },
    contortSyncStore: syncStore,
    contortFrame: (frame, ms) => {
      contort.frame = frame;
      contort.ticks++;
      if (contort.started) contort.tickMs += ms;
      if (!contort.started) {
        contort.started = true;
        contort.firstFrameMs = performance.now();
        cover.classList.add("gone");
      }
    },
    contortFinished: () => {
      contort.finishedMs = performance.now();
      contort.finished = true;
    },
    contortPaused: false,
  };

  // Browsers keep audio silent until the player touches the page. SDL hands its audio context
  // to this page-provided hook (newer runtimes ship one of their own).
  let audio = null;
  const audioContext = () => audio || (Module.SDL2 && Module.SDL2.audioContext) || null;
  window.autoResumeAudioContext = (ctx) => { audio = ctx; };
  function wakeAudio() {
    const ctx = audioContext();
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
  }
  for (const type of ["touchstart", "touchend", "mousedown", "keydown"]) {
    window.addEventListener(type, wakeAudio, { capture: true, passive: true });
  }

  // Hidden: paused and silent; shown again: on where it was.
  document.addEventListener("visibilitychange", () => {
    Module.contortPaused = document.hidden;
    const ctx = audioContext();
    if (!ctx) return;
    if (document.hidden) ctx.suspend();
    else if (navigator.userActivation ? navigator.userActivation.hasBeenActive : true) ctx.resume();
  });

  // One finger plays: no scrolling, zooming, selecting or long-press menu.
  const stop = (e) => e.preventDefault();
  document.addEventListener("touchmove", stop, { passive: false });
  document.addEventListener("gesturestart", stop, { passive: false });
  document.addEventListener("contextmenu", stop);
  document.addEventListener("selectstart", stop);
  document.addEventListener("dblclick", stop);

  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("contort: no offline copy: " + e.message));
  }

  const script = document.createElement("script");
  script.src = "contort.js";
  script.onerror = () => fail("The game could not be loaded. Check the connection and reload the page.");
  document.body.appendChild(script);
})();
