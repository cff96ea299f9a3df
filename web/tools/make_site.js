// Puts the page together: page files, the game bundle, the input scripts, the icons (drawn
// here) and the service worker stamped with a version made from everything it caches.
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");
const Png = require("./Png.js");

const opt = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) opt[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const k of ["page", "bundle", "out"]) {
  if (!opt[k]) { console.error(`make_site: --${k} is required`); process.exit(2); }
}
fs.mkdirSync(opt.out, { recursive: true });

function copy(from, to) {
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(from, to);
}

// The icon: a bent orange figure on the game's night blue, safe inside a maskable circle.
function icon(size) {
  const rgba = new Uint8Array(size * size * 4);
  const s = size / 512;
  const put = (x, y, r, g, b) => { const i = (y * size + x) * 4; rgba[i] = r; rgba[i + 1] = g; rgba[i + 2] = b; rgba[i + 3] = 255; };
  const arc = (x, y) => {  // distance to the body: an arc bending to the right
    const cx = 150 * s, cy = 300 * s, r = 170 * s;
    const dx = x - cx, dy = y - cy, a = Math.atan2(dy, dx);
    if (a < -1.2 || a > 1.2) return Infinity;
    return Math.abs(Math.hypot(dx, dy) - r);
  };
  const headX = 150 * s + 170 * s * Math.cos(-1.2), headY = 300 * s + 170 * s * Math.sin(-1.2) - 40 * s;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const t = y / size;
      let c = [20 + 10 * t, 22 + 12 * t, 31 + 30 * t];
      if (arc(x, y) < 34 * s) c = [255, 179, 71];
      if (Math.hypot(x - headX, y - headY) < 46 * s) c = [255, 214, 140];
      if (Math.abs(y - 430 * s) < 10 * s && x > 90 * s && x < 422 * s) c = [90, 200, 250];
      put(x, y, Math.round(c[0]), Math.round(c[1]), Math.round(c[2]));
    }
  }
  return Png.encode(size, size, rgba);
}

const files = [];
for (const name of fs.readdirSync(opt.page)) {
  if (name === "sw.js") continue;
  copy(path.join(opt.page, name), path.join(opt.out, name));
  files.push(name);
}
for (const name of ["contort.js", "contort.wasm", "contort.data"]) {
  copy(path.join(opt.bundle, name), path.join(opt.out, name));
  files.push(name);
}
const inputs = path.join(path.dirname(opt.page), "..", "assets", "Input");
if (fs.existsSync(inputs)) {
  for (const name of fs.readdirSync(inputs)) copy(path.join(inputs, name), path.join(opt.out, "Input", name));
}
for (const size of [192, 512]) {
  fs.writeFileSync(path.join(opt.out, `icon-${size}.png`), icon(size));
  files.push(`icon-${size}.png`);
}

const hash = crypto.createHash("sha256");
for (const name of files.sort()) hash.update(name).update(fs.readFileSync(path.join(opt.out, name)));
const version = hash.digest("hex").slice(0, 16);
const worker = fs.readFileSync(path.join(opt.page, "sw.js"), "utf8")
  .replace("@VERSION@", version)
  .replace("@FILES@", JSON.stringify(["./", ...files]));
fs.writeFileSync(path.join(opt.out, "sw.js"), worker);
console.log(`make_site: ${opt.out} (version ${version})`);
