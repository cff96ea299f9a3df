// Headless Chromium driven over its DevTools protocol through a pipe (no port to pick or leak).
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");

const kAnswerSeconds = 180;
const kBinaries = ["/usr/bin/chromium-headless-shell", "/usr/lib/chromium/headless_shell", "/usr/bin/chromium"];

function findChromium() {
  if (process.env.CONTORT_CHROMIUM) return process.env.CONTORT_CHROMIUM;
  return kBinaries.find((b) => fs.existsSync(b)) || null;
}

class Browser {
  /// Starts Chromium with a profile in `profileDir`; WebGL 2 comes from SwiftShader.
  static launch(profileDir, extraArgs = []) {
    const binary = findChromium();
    if (!binary) throw new Error("no headless Chromium found (apt-get install chromium-headless-shell)");
    const args = [
      "--headless", "--remote-debugging-pipe", `--user-data-dir=${profileDir}`,
      "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
      "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--mute-audio",
      "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows", "--autoplay-policy=no-user-gesture-required",
      ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []),
      ...extraArgs,
    ];
    const child = spawn(binary, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    return new Browser(child);
  }

  constructor(child) {
    this.child = child;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = "";
    this.exited = false;
    this.pages = [];
    let buffer = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0; buffer = buffer.subarray(end + 1)) {
        this.dispatch(JSON.parse(buffer.subarray(0, end).toString("utf8")));
      }
    });
    child.stderr.on("data", (d) => { this.stderr = (this.stderr + d).slice(-20000); });
    child.on("exit", (code, signal) => {
      this.exited = true;
      for (const { reject } of this.pending.values()) reject(new Error(`Chromium exited (${code ?? signal})`));
      this.pending.clear();
    });
    child.stdio[3].on("error", () => {});
  }

  dispatch(msg) {
    if (msg.id !== undefined) {
      const p = this.pending.get(msg.id);
      if (!p) return;
      this.pending.delete(msg.id);
      if (msg.error) p.reject(new Error(`${p.method}: ${msg.error.message}`));
      else p.resolve(msg.result);
      return;
    }
    for (const l of this.listeners) l(msg);
  }

  /// Sends one command (to a page when `sessionId` is given) and resolves with its result.
  send(method, params = {}, sessionId = undefined) {
    if (this.exited) return Promise.reject(new Error("Chromium is not running"));
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      // An answer that never comes is an error with a name, not a test run that hangs.
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from Chromium in ${kAnswerSeconds} s`));
      }, kAnswerSeconds * 1000);
      const done = (f) => (v) => { clearTimeout(timer); f(v); };
      this.pending.set(id, { resolve: done(resolve), reject: done(reject), method });
      this.child.stdio[3].write(JSON.stringify(msg) + "\0");
    });
  }

  onEvent(listener) { this.listeners.push(listener); }

  /// A new page in its own browser context (its own storage, workers and caches).
  async newPage({ width = 720, height = 1280, scale = 1, mobile = false } = {}) {
    const { browserContextId } = await this.send("Target.createBrowserContext", { disposeOnDetach: true });
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank", browserContextId });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId, browserContextId);
    this.pages.push(page);
    await page.enable({ width, height, scale, mobile });
    return page;
  }

  async close() {
    if (this.exited) return;
    try { await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 5000))]); } catch (e) { /* gone */ }
    if (!this.exited) this.child.kill("SIGKILL");
  }
}

class Page {
  constructor(browser, sessionId, targetId, contextId) {
    Object.assign(this, { browser, sessionId, targetId, contextId });
    this.console = [];  // { level, text }
    this.errors = [];   // console errors, uncaught exceptions, failed loads
    browser.onEvent((msg) => {
      if (msg.sessionId !== sessionId) return;
      const p = msg.params || {};
      if (msg.method === "Runtime.consoleAPICalled") {
        const text = (p.args || []).map((a) => (a.value !== undefined ? String(a.value) : a.description || "")).join(" ");
        this.console.push({ level: p.type, text });
        if (p.type === "error" || p.type === "assert") this.errors.push(`console.${p.type}: ${text}`);
      } else if (msg.method === "Runtime.exceptionThrown") {
        const d = p.exceptionDetails || {};
        this.errors.push(`exception: ${(d.exception && d.exception.description) || d.text}`);
      } else if (msg.method === "Log.entryAdded" && p.entry && p.entry.level === "error") {
        this.errors.push(`log (${p.entry.source}): ${p.entry.text} ${p.entry.url || ""}`.trim());
      }
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  /// Closes the page, so a game left running in it takes no more of the machine; what it has
  /// logged so far stays in `console` and `errors`.
  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.browser.send("Target.closeTarget", { targetId: this.targetId }).catch(() => {});
  }

  async enable({ width, height, scale, mobile }) {
    await this.send("Runtime.enable");
    await this.send("Page.enable");
    await this.send("Log.enable");
    await this.send("Network.enable");
    await this.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: scale, mobile });
    await this.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  }

  /// Value of a JavaScript expression in the page (awaited when it is a promise).
  async eval(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      throw new Error(`in the page: ${expression}: ${(r.exceptionDetails.exception && r.exceptionDetails.exception.description) || r.exceptionDetails.text}`);
    }
    return r.result.value;
  }

  async navigate(url) {
    const r = await this.send("Page.navigate", { url });
    if (r.errorText) throw new Error(`cannot open ${url}: ${r.errorText}`);
  }

  async reload() { await this.send("Page.reload", { ignoreCache: false }); }

  /// Polls `expression` until it is truthy; throws with `what` and the page's state after `timeoutMs`.
  async waitFor(expression, what, timeoutMs = 120000) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
      try {
        last = await this.eval(expression);
        if (last) return last;
      } catch (e) {
        // the page may be between documents during a navigation
        last = e.message;
      }
      if (Date.now() > deadline) {
        let state = "";
        try { state = JSON.stringify(await this.eval("window.contort && {frame: contort.frame, failed: contort.failed, started: contort.started}")); } catch (e) { state = e.message; }
        throw new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what} (page: ${state}; last: ${JSON.stringify(last)})`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }

  /// One DevTools touch event: `type` is touchStart/touchMove/touchEnd, `points` the fingers down.
  touch(type, points) {
    return this.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 1, radiusY: 1, force: 1 })),
    });
  }

  async setOffline(offline) {
    await this.send("Network.emulateNetworkConditions", { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  }
}

module.exports = { Browser, findChromium };
