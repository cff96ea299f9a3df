// The browser build played in headless Chromium: the same trace as the native run, a frame that
// shows the runner, progress that survives a reload, touch steering with one finger, an offline
// start, and no console error on the way. With --bench it measures instead (see bench/web/).
//
//   node tests/web/web_test.js --site build-web/site --native build/contort --assets assets
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { Browser } = require("./Cdp.js");
const Png = require("../../web/tools/Png.js");
const serve = require("../../web/tools/serve.js");

const opt = { site: "build-web/site", native: "build/contort", assets: "assets", only: "" };
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i];
  if (a === "--bench") opt.bench = true;
  else if (a.startsWith("--") && i + 1 < process.argv.length) opt[a.slice(2)] = process.argv[++i];
  else { console.error(`web_test: unknown argument "${a}"`); process.exit(2); }
}
const script = path.resolve(opt.assets, "Input/FirstLevel.ndjson");
const seed = 3;
const work = fs.mkdtempSync(path.join(os.tmpdir(), `contort-web-test-${process.pid}-`));

let failures = 0;
const results = [];
function check(ok, what, detail = "") {
  results.push(`${ok ? "ok  " : "FAIL"} ${what}${!ok && detail ? ": " + detail : ""}`);
  if (!ok) failures++;
  return ok;
}

/// Runs the native game and returns its trace as objects.
function nativeRun(args, name) {
  const dir = path.join(work, name);
  fs.mkdirSync(path.join(dir, "data"), { recursive: true });
  const trace = path.join(dir, "trace.ndjson");
  execFileSync(opt.native, [...args, "--data-dir", path.join(dir, "data"), "--assets", path.resolve(opt.assets),
    "--trace", trace], { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, SDL_AUDIODRIVER: "dummy" }, timeout: 300000 });
  return fs.readFileSync(trace, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
}

// Lines that name the platform itself (which OpenGL it got) are not the game's.
const platformLine = (e) => e.type === "log" && /^OpenGL /.test(e.text || "");
const lineKey = (e) => { const { frame, t, ...rest } = e; return JSON.stringify(rest); };

/// Lines of `a` and `b` that differ, as text; equal lines at frames at most `slack` apart pass.
function compareTraces(a, b, slack) {
  const x = a.filter((e) => !platformLine(e)), y = b.filter((e) => !platformLine(e));
  const problems = [], shifted = [];
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const p = x[i], q = y[i];
    if (!p || !q || lineKey(p) !== lineKey(q)) {
      problems.push(`line ${i + 1}: native ${p ? JSON.stringify(p) : "(none)"} / web ${q ? JSON.stringify(q) : "(none)"}`);
      if (problems.length >= 5) break;
      continue;
    }
    if (p.frame !== q.frame) {
      shifted.push(`line ${i + 1} (${lineKey(p)}): native frame ${p.frame}, web frame ${q.frame}`);
      if (Math.abs(p.frame - q.frame) > slack) problems.push(shifted[shifted.length - 1]);
    }
  }
  return { problems, shifted, lines: x.length };
}

/// The mean colour of each `block`-pixel square, for a comparison that forgives edge pixels.
function blocks(img, block) {
  const bw = Math.floor(img.width / block), bh = Math.floor(img.height / block), out = [];
  for (let by = 0; by < bh; by++) {
    for (let bx = 0; bx < bw; bx++) {
      const sum = [0, 0, 0];
      for (let y = by * block; y < (by + 1) * block; y++) {
        for (let x = bx * block; x < (bx + 1) * block; x++) {
          const i = (y * img.width + x) * 4;
          for (let k = 0; k < 3; k++) sum[k] += img.rgba[i + k];
        }
      }
      out.push(sum.map((s) => s / (block * block)));
    }
  }
  return out;
}

/// Blue-shirt pixels of the runner in the lower middle of the screen (rows from the top).
function runnerPixels(img) {
  let n = 0;
  for (let y = Math.floor(img.height / 2); y < (img.height * 9) / 10; y += 2) {
    for (let x = Math.floor(img.width / 3); x < (img.width * 2) / 3; x += 2) {
      const i = (y * img.width + x) * 4, r = img.rgba[i] / 255, b = img.rgba[i + 2] / 255;
      if (b > 0.6 && b > r + 0.35 && r < 0.45) n++;
    }
  }
  return n;
}

async function waitFrames(page, count) {
  const start = await page.eval("contort.frame");
  await page.waitFor(`contort.frame >= ${start + count}`, `${count} more frames`);
}

async function playerX(page) {
  const p = await page.eval("contort.position('Player')");
  if (!p) throw new Error("the page knows no object tagged Player");
  return p[0];
}

/// The runner's x once it holds its line (unchanged over three frames).
async function settledX(page) {
  let last = await playerX(page);
  for (let k = 0; k < 40; k++) {
    await waitFrames(page, 3);
    const x = await playerX(page);
    if (Math.abs(x - last) < 0.005) return x;
    last = x;
  }
  return last;
}

// --- the tests ---------------------------------------------------------------------------

async function traceAndProgress(browser, base) {
  const page = await browser.newPage();
  // Nothing here looks at pixels: the page runs headless, as the native run it is compared with.
  await page.navigate(`${base}?headless=1&input=Input/FirstLevel.ndjson&trace=1&seed=${seed}&frames=900`);
  await page.waitFor("contort.finished || contort.failed", "the scripted first level", 900000);
  check(!(await page.eval("contort.failed")), "the scripted first level runs in the page", await page.eval("contort.failed"));
  const web = await page.eval("contort.trace");
  const native = nativeRun(["--headless", "--input", script, "--seed", String(seed), "--frames", "900"], "trace");
  const { problems, shifted, lines } = compareTraces(native, web, 1);
  check(problems.length === 0 && lines > 10, `trace of the first level equals the native run's (${lines} lines)`,
    problems.join("; "));
  if (shifted.length) console.log(`web_test: lines a frame apart from the native run:\n  ${shifted.join("\n  ")}`);

  // Progress: the store is saved to IndexedDB, and a reload starts the next level.
  const completed = web.some((e) => e.type === "analytics" && e.event === "game_finished" && e.completed);
  check(completed, "the script wins level 1 in the page");
  const stored = web.filter((e) => e.type === "store");
  await page.waitFor("contort.storeSaves > 0 && !contort.storeSaving", "the store saved to IndexedDB", 30000);
  await page.navigate(`${base}?headless=1&trace=1&frames=20`);
  await page.waitFor("contort.finished || contort.failed", "the reloaded page", 120000);
  // Level numbers count from 0: the script wins level number 0 and stores 1, the second level.
  const started = (await page.eval("contort.events")).find((e) => e.event === "game_started");
  const levelStored = stored.filter((e) => e.key === "levelNumber").pop();
  check(levelStored && levelStored.value === 1 && started && Number(started.level) === 1,
    "after a reload the store says level 2", `stored ${JSON.stringify(levelStored)}, after the reload ${JSON.stringify(started)}`);
  return page;
}

async function screenshot(browser, base) {
  const page = await browser.newPage();
  await page.navigate(`${base}?input=Input/FirstLevel.ndjson&seed=${seed}&frames=60`);
  await page.waitFor("contort.finished || contort.failed", "frame 60", 120000);
  const shotBytes = await page.screenshot();
  fs.writeFileSync(path.join(work, "web-frame60.png"), shotBytes);
  const shot = Png.decode(shotBytes);
  const values = blocks(shot, 16).map((c) => c[0] + c[1] + c[2]);
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  const spread = Math.sqrt(values.reduce((s, v) => s + (v - mean) ** 2, 0) / values.length);
  check(spread > 20, "frame 60 in the page is not blank", `spread ${spread.toFixed(1)}`);
  check(runnerPixels(shot) > 20, "frame 60 in the page shows the runner on the track", `kept in ${work}/web-frame60.png`);

  if (!process.env.DISPLAY) {
    console.log("web_test: no display, so no native window to compare frame 60 with");
    return page;
  }
  const dir = path.join(work, "native-shot");
  fs.mkdirSync(dir, { recursive: true });
  const nativeShot = path.join(dir, "frame60.png");
  execFileSync(opt.native, ["--input", script, "--seed", String(seed), "--frames", "60", "--screenshot", nativeShot,
    "--data-dir", path.join(dir, "data"), "--assets", path.resolve(opt.assets)],
  { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, SDL_AUDIODRIVER: "dummy" }, timeout: 300000 });
  const ref = Png.decode(fs.readFileSync(nativeShot));
  if (!check(ref.width === shot.width && ref.height === shot.height, "the native and page frames have one size",
    `${ref.width}x${ref.height} / ${shot.width}x${shot.height}`)) return page;
  // 16-pixel squares: rasterisers differ on edges and in their anti-aliasing, never in where
  // things are. A square counts as different past 24 of 255 on a channel; 5% of them may.
  const a = blocks(ref, 16), b = blocks(shot, 16);
  let differing = 0, sum = 0;
  for (let i = 0; i < a.length; i++) {
    const d = Math.max(...[0, 1, 2].map((k) => Math.abs(a[i][k] - b[i][k])));
    sum += d;
    if (d > 24) differing++;
  }
  check(differing <= a.length * 0.05, "frame 60 in the page matches the native window's",
    `${differing} of ${a.length} squares differ (mean ${(sum / a.length).toFixed(1)}); kept in ${work}`);
  return page;
}

async function touch(browser, base) {
  const page = await browser.newPage();
  await page.navigate(`${base}?trace=1`);
  await page.waitFor("contort.started || contort.failed", "the game to start", 120000);
  await waitFrames(page, 10);
  const y = 900;
  await page.touch("touchStart", [{ x: 360, y, id: 1 }]);
  await page.waitFor("contort.trace.some(e => e.type === 'player' && e.state === 'Running')", "the runner to run", 30000);
  const x0 = await playerX(page);
  // A short drag to the left, as a player steers round the first level's first wall (it closes
  // the right of the track): far or long ones run off the track.
  for (const x of [340, 320, 300]) await page.touch("touchMove", [{ x, y, id: 1 }]);
  await waitFrames(page, 6);
  // Lifted, the runner goes straight on (a finger brought back to where it went down may not
  // be: the floating stick's centre follows a long drag).
  await page.touch("touchEnd", []);
  const x1 = await settledX(page);
  check(x1 < x0 - 0.2, "a drag to the left moves the runner to the left", `x ${x0.toFixed(2)} -> ${x1.toFixed(2)}`);

  // A second finger, put down and dragged while the first, put down again, holds still where it
  // went down, is ignored.
  await page.touch("touchStart", [{ x: 360, y, id: 1 }, { x: 300, y: 700, id: 2 }]);
  for (const x of [280, 260, 240, 220]) await page.touch("touchMove", [{ x: 360, y, id: 1 }, { x, y: 700, id: 2 }]);
  await waitFrames(page, 6);
  const x2 = await playerX(page);
  const falls = (await page.eval("contort.trace")).filter((e) => e.type === "player" && /^Falling/.test(e.state));
  check(Math.abs(x2 - x1) < 0.05 && falls.length === 0, "a second finger changes nothing",
    `x ${x1.toFixed(2)} -> ${x2.toFixed(2)}, falls ${JSON.stringify(falls)}`);
  await page.touch("touchEnd", [{ x: 360, y, id: 1 }]);
  await page.touch("touchEnd", []);
  return page;
}

async function offline(browser, base, server) {
  const page = await browser.newPage();
  await page.navigate(`${base}?frames=30`);
  await page.waitFor("contort.finished || contort.failed", "the first visit", 120000);
  await page.waitFor("navigator.serviceWorker.controller && contort.cached()", "the bundle cached by the worker", 60000);
  await page.setOffline(true);
  // Down for good: the sockets Chromium keeps open (some not yet carrying a request, which
  // close() alone waits for) are cut too.
  await new Promise((r) => { server.close(r); server.closeAllConnections(); });
  await page.eval("window.beforeReload = true");
  await page.reload();
  await page.waitFor("!window.beforeReload && window.contort && (contort.started || contort.failed)", "the game to start offline", 120000);
  check(!(await page.eval("contort.failed")) && (await page.eval("contort.started")), "with the network cut, a reload still starts the game",
    await page.eval("contort.failed"));
  return page;
}

// --- the benchmark ------------------------------------------------------------------------

/// CPU seconds used so far by process `root` and every process under it (all their threads).
function treeCpuSeconds(root) {
  const stats = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      const f = text.slice(text.lastIndexOf(")") + 2).split(" ");
      // after the name: state ppid ... utime(12) stime(13) cutime(14) cstime(15)
      stats.set(Number(name), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]) });
    } catch (e) { /* the process has just gone */ }
  }
  let ticks = 0;
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    if (stats.has(pid)) ticks += stats.get(pid).ticks;
    for (const [child, s] of stats) if (s.ppid === pid) todo.push(child);
  }
  const hz = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim()) || 100;
  return ticks / hz;
}

/// Wall time (ms) and CPU time of it and its threads (s) of one native run of `args`, and the
/// wall time of its frames after the first as the game measured it (ms).
function nativeTimed(args, name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir, { recursive: true });
  // The shell's `times` gives the CPU time of the game's process with all its threads. Its own
  // messages are kept for a failure (execFileSync puts them in the error), not printed.
  const start = process.hrtime.bigint();
  const out = execFileSync("bash", ["-c", '"$@" || exit $?; times', "bash", opt.native, ...args,
    "--data-dir", dir, "--assets", path.resolve(opt.assets)],
  { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, SDL_AUDIODRIVER: "dummy" }, timeout: 300000 }).toString();
  const wallMs = Number(process.hrtime.bigint() - start) / 1e6;
  const lines = out.trim().split("\n");
  const seconds = (t) => { const m = /(\d+)m([\d.]+)s/.exec(t); return Number(m[1]) * 60 + Number(m[2]); };
  const [user, sys] = lines[lines.length - 1].trim().split(/\s+/).map(seconds);
  const ran = /ran (\d+) frames .*; ([\d.e+-]+) ms of wall time after the first/.exec(out);
  if (!ran) throw new Error(`${name}: the game did not say how long its frames took:\n${out}`);
  return { wallMs, cpu: user + sys, frames: Number(ran[1]), framesMs: Number(ran[2]) };
}

/// One page run of `query` to its end: its clock readings, and the browser's CPU time over it.
async function pageTimed(browser, base, query) {
  const page = await browser.newPage();
  const cpu0 = treeCpuSeconds(browser.child.pid);
  await page.navigate(`${base}?${query}`);
  await page.waitFor("contort.finished || contort.failed", query, 600000);
  const cpu = treeCpuSeconds(browser.child.pid) - cpu0;
  const r = await page.eval("({failed: contort.failed, first: contort.firstFrameMs, last: contort.finishedMs, n: contort.ticks, tickMs: contort.tickMs})");
  if (r.failed) throw new Error(`${query}: ${r.failed}`);
  await page.close();
  return { ...r, cpu };
}

async function bench(browser, base) {
  // Drawn frames are slow in both software rasterisers: fewer of them, and fewer runs.
  // The bot wins level 1 at frame 789 and the next level starts at 895: 880 frames are the
  // whole of level 1, its end page included.
  const frames = 880, rounds = Number(opt.rounds || 9), drawnFrames = 120, drawnRuns = 2;
  const best = (xs) => Math.min(...xs);
  const median = (xs) => { const v = [...xs].sort((p, q) => p - q), h = v.length >> 1; return v.length % 2 ? v[h] : (v[h - 1] + v[h]) / 2; };
  const zlib = require("zlib");
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(opt.site, f)), { level: 9 }).length;
  const t0 = Date.now();

  // The game step: nothing drawn, a fixed step, frames back to back, on both sides, each side
  // timing its own frames after the first (start-up) to the end of the last. Rounds of one run
  // a side, the order turning each round, so that a busy spell of the machine falls on both;
  // the ratio is taken within each round and the median of the rounds reported.
  //
  // The page runs in a browser of its own that compiles the module with the optimising compiler
  // before it starts. A browser otherwise starts on quickly compiled code and replaces it in the
  // background within seconds, which a player's page (30 frames a second) has done early in its
  // first level; frames back to back play the whole level in a third of a second, so most of it
  // would run on the quick code, and for longer the busier the machine. The page as it starts
  // is measured too, with no target.
  const optimised = Browser.launch(path.join(work, "profile-optimised"), ["--js-flags=--no-liftoff --no-wasm-lazy-compilation"]);
  const headless = ["--headless", "--autoplay", "--seed", String(seed)];
  const stepQuery = `headless=1&autoplay=1&seed=${seed}&frames=${frames}`;
  const webWall = [], webTick = [], native = [], ratio = [], tickRatio = [], startingWall = [];
  try {
    for (let i = 0; i < rounds; i++) {
      let w, n;
      const webRun = async () => { w = await pageTimed(optimised, base, stepQuery); };
      const nativeRun = () => { n = nativeTimed([...headless, "--frames", String(frames)], `step-${i}`); };
      if (i % 2) { nativeRun(); await webRun(); } else { await webRun(); nativeRun(); }
      if (w.n !== frames || n.frames !== frames) throw new Error(`the step ran ${w.n} frames in the page, ${n.frames} natively (not ${frames})`);
      webWall.push((w.last - w.first) / (frames - 1));
      webTick.push(w.tickMs / (frames - 1));
      native.push(n.framesMs / (frames - 1));
      ratio.push(webWall[i] / native[i]);
      tickRatio.push(webTick[i] / native[i]);
      const started = await pageTimed(browser, base, stepQuery);
      startingWall.push((started.last - started.first) / (frames - 1));
    }
  } finally {
    await optimised.close();
  }

  // The whole frame, drawn at 720x1280 with 4x multisampling by a software rasteriser on both
  // sides (SwiftShader in Chromium, llvmpipe under X). Both pace to 30 frames a second, so the
  // wall clock says nothing: what is compared is the CPU time per frame of every thread taking
  // part (Chromium's whole process tree; the game's process, not the X server). The input
  // script plays the same frames with the same fixed step on both sides.
  const drawn = `input=Input/FirstLevel.ndjson&seed=${seed}`;
  const scriptArgs = ["--input", script, "--seed", String(seed)];
  const webDraw = [], webDrawWall = [], nativeDraw = [], nativeDrawWall = [], firstFrame = [];
  for (let i = 0; i < drawnRuns; i++) {
    const full = await pageTimed(browser, base, `${drawn}&frames=${drawnFrames}`);
    const one = await pageTimed(browser, base, `${drawn}&frames=1`);
    firstFrame.push(full.first, one.first);
    webDraw.push((1000 * (full.cpu - one.cpu)) / (drawnFrames - 1));
    webDrawWall.push((full.last - full.first) / (full.n - 1));
    if (process.env.DISPLAY) {
      const f = nativeTimed([...scriptArgs, "--frames", String(drawnFrames)], `draw-${i}`);
      const o = nativeTimed([...scriptArgs, "--frames", "1"], `draw-one-${i}`);
      nativeDraw.push((1000 * (f.cpu - o.cpu)) / (drawnFrames - 1));
      nativeDrawWall.push(f.framesMs / (drawnFrames - 1));
    }
  }

  const bundle = gz("contort.wasm") + gz("contort.data") + gz("contort.js");
  const row = (name, value, unit, target) => console.log(`${name.padEnd(40)} ${value.padStart(10)} ${unit.padEnd(6)} ${target}`);
  const spread = (xs, digits) => `${best(xs).toFixed(digits)}..${Math.max(...xs).toFixed(digits)}`;
  console.log(`Run on (${os.cpus().length} X CPU s), ${new Date().toISOString()}: level 1, median of ${rounds} rounds of ` +
    `${frames} frames (the step), best of ${drawnRuns} runs of ${drawnFrames} frames (drawn)`);
  console.log("-".repeat(76));
  console.log(`${"Benchmark".padEnd(40)} ${"Value".padStart(10)} ${"Unit".padEnd(6)} Target`);
  console.log("-".repeat(76));
  const perSecond = (ms) => `${(1000 / ms).toFixed(0)} frames/s`;
  row("GameStep/web_headless_autoplay", median(webWall).toFixed(3), "ms",
    `(wall time per frame: ${perSecond(median(webWall))}; rounds ${spread(webWall, 3)})`);
  row("GameStep/web_headless_autoplay_in_frame", median(webTick).toFixed(3), "ms", "(inside the frames, the page's turns left out)");
  row("GameStep/native_headless_autoplay", median(native).toFixed(3), "ms",
    `(${perSecond(median(native))}; rounds ${spread(native, 3)})`);
  row("GameStep/web_over_native", median(ratio).toFixed(2), "x", `<= 2.5 (rounds ${spread(ratio, 2)})`);
  row("GameStep/web_in_frame_over_native", median(tickRatio).toFixed(2), "x", `(rounds ${spread(tickRatio, 2)})`);
  // Each side's fastest round: the least disturbed by the rest of the machine, on both sides.
  row("GameStep/web_over_native_fastest_rounds", (best(webWall) / best(native)).toFixed(2), "x", "(each side's fastest round)");
  row("GameStep/web_as_started_headless_autoplay", median(startingWall).toFixed(3), "ms",
    `(quick code first, replaced while it runs; rounds ${spread(startingWall, 3)})`);
  row("GameStep/web_as_started_over_native", (median(startingWall) / median(native)).toFixed(2), "x", "(no target)");
  row("DrawnFrame/web_swiftshader_720x1280_4x", best(webDraw).toFixed(2), "ms", "(CPU time per frame, all threads)");
  if (nativeDraw.length) {
    row("DrawnFrame/native_llvmpipe_720x1280_4x", best(nativeDraw).toFixed(2), "ms", "");
    row("DrawnFrame/web_over_native", (best(webDraw) / best(nativeDraw)).toFixed(2), "x", "(no target: two rasterisers)");
  }
  // What a player would see, but paced: never below 33 ms a frame on either side.
  row("DrawnFrameWall/web_swiftshader_720x1280_4x", best(webDrawWall).toFixed(2), "ms", "(wall time per frame, paced to 30/s)");
  if (nativeDraw.length) {
    row("DrawnFrameWall/native_llvmpipe_720x1280_4x", best(nativeDrawWall).toFixed(2), "ms", "");
    row("DrawnFrameWall/web_over_native", (best(webDrawWall) / best(nativeDrawWall)).toFixed(2), "x", "");
  } else {
    console.log("(no DISPLAY: no native window to compare the drawn frame with; run under Xvfb)");
  }
  row("WebBundleGzip/wasm+data+js", (bundle / 1e6).toFixed(2), "MB", "<= 10");
  row("WebNavigationToFirstFrame", best(firstFrame).toFixed(0), "ms", "(fresh profile, local server)");
  console.log(`(the benchmark ran for ${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  return null;
}

// --- the run ------------------------------------------------------------------------------

async function main() {
  if (!fs.existsSync(path.join(opt.site, "index.html"))) throw new Error(`no page in ${opt.site} (run scripts/web.sh)`);
  if (!fs.existsSync(opt.native)) throw new Error(`no native game at ${opt.native} (run scripts/build.sh)`);
  const started = Date.now();
  const server = await new Promise((resolve) => serve.start(path.resolve(opt.site), 0, (s, url) => resolve({ s, url })));
  const base = server.url;
  const browser = Browser.launch(path.join(work, "profile"));
  try {
    const want = (name) => !opt.only || opt.only.split(",").includes(name);
    if (opt.bench) {
      await bench(browser, base);
    } else {
      for (const [name, run] of [["screenshot", screenshot], ["touch", touch], ["trace", traceAndProgress]]) {
        if (!want(name)) continue;
        const t = Date.now();
        try { await run(browser, base); } catch (e) { check(false, name, e.stack || e.message); }
        console.log(`web_test: ${name} took ${((Date.now() - t) / 1000).toFixed(1)} s`);
        // A test's pages are closed after it: a game still running there would slow the next one.
        for (const p of browser.pages) await p.close();
      }
      if (want("offline")) {
        const t = Date.now();
        try { await offline(browser, base, server.s); } catch (e) { check(false, "offline", e.stack || e.message); }
        console.log(`web_test: offline took ${((Date.now() - t) / 1000).toFixed(1)} s`);
      }
      const errors = browser.pages.flatMap((p) => p.errors);
      check(errors.length === 0, "no console error in any of these runs", errors.slice(0, 10).join("\n  "));
    }
  } finally {
    await browser.close();
    server.s.close();
  }
  if (!opt.bench) {
    console.log(results.join("\n"));
    console.log(`web_test: ${failures ? failures + " failed" : "all passed"} in ${((Date.now() - started) / 1000).toFixed(0)} s`);
  }
  if (!failures) fs.rmSync(work, { recursive: true, force: true });
  else console.log(`web_test: files kept in ${work}`);
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error(`web_test: ${e.stack || e.message}`);
  process.exit(1);
});
