// Serves a folder on 127.0.0.1 and prints its URL (port 0: any free port).
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const opt = { port: "8080" };
for (let i = 2; i + 1 < process.argv.length; i += 2) opt[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const root = path.resolve(opt.root || ".");
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".ndjson": "application/x-ndjson",
};

function start(root, port, onReady) {
  const server = http.createServer((req, res) => {
    let rel;
    try { rel = decodeURIComponent(new URL(req.url, "http://x").pathname); } catch (e) { rel = "/"; }
    if (rel.endsWith("/")) rel += "index.html";
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404, { "Content-Type": "text/plain" }); res.end("not found\n"); return; }
      // The worker must always be checked for a new build; the rest is the worker's to cache.
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache" });
      res.end(data);
    });
  });
  server.on("error", (e) => { console.error(`serve: cannot listen on 127.0.0.1:${port}: ${e.message}`); process.exit(1); });
  server.listen(Number(port), "127.0.0.1", () => onReady(server, `http://127.0.0.1:${server.address().port}/`));
  return server;
}

if (require.main === module) {
  if (!fs.existsSync(path.join(root, "index.html"))) { console.error(`serve: no index.html in ${root}`); process.exit(1); }
  start(root, opt.port, (_, url) => console.log(`Contort is served at ${url} (Ctrl-C stops)`));
}
module.exports = { start };
