// A request fuzzer for the page's server, on loopback only and bounded in count and time: random
// methods, paths (escapes, parent steps, links out of the site, raw bytes, long names), encodings
// and headers, each request written raw on its own connection. A failure is an answer that never
// comes or a connection closed without one, a 5xx, a status a static site should not give, anything of the secret beside the site, or
// a server that stops answering a plain GET.
//   node tests/web/fuzz_server.mjs [REQUESTS] [SECONDS] [SEED]
import {connect} from "node:net";
import {SECRET, get, makeSite} from "./fixture.mjs";
import {serve} from "./server.mjs";

const STATUSES = new Set([200, 206, 304, 400, 404, 405, 416, 431]);
const ANSWER_MS = 5000;
const IN_FLIGHT = 8;

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function requestBytes(next) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  const bytes = (n, low, high) => Buffer.from(Array.from({length: n}, () => low + Math.floor(next() * (high - low))));
  const method = next() < 0.4 ? "GET" : pick(["GET", "GET", "GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH", "CONNECT",
                       "get", "PROPFIND", "G\u00c9T", bytes(4, 65, 91).toString("latin1")]);
  const pieces = ["", "index.html", "..", "%2e%2e", ".%2e", "%2f", "%5c", "\\", "%", "%zz", "%e0%a4%a", "%00", "%ff",
                  "link", "secret.txt", ".hidden", "sub", "page.js", "launch.0123abcd.data", "index.html.br", "//",
                  "?a=%", "#top", "%252e%252e", "\u00e9", ";", "*"];
  const valid = next() < 0.35;  // a file of the site, so that answers with content are fuzzed too
  let path = valid ? pick(["/", "/index.html", "/sub/", "/launch.0123abcd.data", "/index.html?x=1"])
                   : pick(["/", "/", "/", "", "http://127.0.0.1/", "*"]);
  for (let n = valid ? 0 : Math.floor(next() * 6); n > 0; --n) {
    const r = next();
    if (r < 0.7) path += pick(pieces);
    else if (r < 0.85) path += encodeURIComponent(bytes(1 + Math.floor(next() * 6), 0, 256).toString("latin1"));
    else if (r < 0.95) path += bytes(1 + Math.floor(next() * 6), 33, 127).toString("latin1");
    else path += "a/".repeat(Math.floor(next() * 4000));
    if (next() < 0.6) path += "/";
  }
  const headers = [];
  if (next() < 0.9) headers.push("Host: 127.0.0.1");
  if (next() < 0.7) headers.push("Accept-Encoding: " + pick(["br", "gzip", "gzip, deflate, br", "identity", "*", "br;q=0", "x"]));
  if (next() < 0.3) {
    headers.push("Range: " + pick(["bytes=0-3", "bytes=-5", "bytes=5-", "bytes=9-2", "bytes=0-0,2-3", "bytes=x-y",
                                   "bytes=99999999-", "items=0-1", "bytes=" + Math.floor(next() * 1e6) + "-"]));
  }
  if (next() < 0.2) headers.push("If-None-Match: " + pick(["*", '"x"', 'W/"1-2"', ""]));
  if (next() < 0.1) headers.push("X-" + bytes(3, 97, 123).toString("latin1") + ": " + bytes(8, 32, 256).toString("latin1"));
  if (next() < 0.03) headers.push("Upgrade: websocket");
  if (next() < 0.05) headers.push("Content-Length: " + pick(["5", "-1", "abc"]));
  const version = pick(["HTTP/1.1", "HTTP/1.1", "HTTP/1.0", "HTTP/9.9", ""]);
  const line = `${method} ${path} ${version}`.trimEnd();
  return Buffer.from([line, ...headers, "Connection: close", "", ""].join("\r\n"), "latin1");
}

// Sends the raw request; resolves to the answer's status code (0: closed with no answer) and its text.
function send(port, bytes) {
  return new Promise((resolve) => {
    const socket = connect({host: "127.0.0.1", port});
    const chunks = [];
    const timer = setTimeout(() => {
      socket.destroy();
      resolve({timedOut: true});
    }, ANSWER_MS);
    socket.on("data", (c) => chunks.push(c));
    socket.on("error", () => {});
    socket.on("close", () => {
      clearTimeout(timer);
      const text = Buffer.concat(chunks).toString("latin1");
      const status = Number((/^HTTP\/1\.[01] (\d{3})/.exec(text) || [0, 0])[1]);
      resolve({status, text});
    });
    socket.write(bytes);
  });
}

const serving = (port) => get(port, "/").then((a) => a.status === 200, () => false);

export async function fuzz(port, {requests, seconds, seed}) {
  const next = random(seed);
  const end = Date.now() + seconds * 1000;
  const failures = [], statuses = {};
  let sent = 0, timedOut = false;
  const worker = async () => {
    while (sent < requests) {
      if (Date.now() > end) {
        timedOut = true;
        return;
      }
      const bytes = requestBytes(next);
      ++sent;
      const answer = await send(port, bytes);
      const request = bytes.toString("latin1").split("\r\n")[0].slice(0, 200);
      statuses[answer.status] = (statuses[answer.status] || 0) + 1;
      if (answer.timedOut) failures.push({request, why: "no answer"});
      else if (!STATUSES.has(answer.status)) failures.push({request, why: "status " + answer.status});
      else if (answer.text.includes(SECRET)) failures.push({request, why: "served from outside the site"});
      if (sent % 250 === 0 && !(await serving(port))) failures.push({request, why: "stopped serving"});
    }
  };
  await Promise.all(Array.from({length: IN_FLIGHT}, worker));
  if (!(await serving(port))) failures.push({request: "GET /", why: "stopped serving at the end"});
  return {sent, timedOut, failures, statuses};
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [requests = 100000, seconds = 300, seed = Date.now() % 100000] = process.argv.slice(2).map(Number);
  const fixture = makeSite();
  const server = await serve(fixture.site, 0);
  const started = Date.now();
  try {
    const result = await fuzz(server.address().port, {requests, seconds, seed});
    console.log(`seed ${seed}: ${result.sent} requests in ${((Date.now() - started) / 1000).toFixed(1)} s` +
                `${result.timedOut ? " (time limit)" : ""}, ${result.failures.length} failures`);
    console.log("statuses: " + JSON.stringify(result.statuses));
    for (const f of result.failures.slice(0, 20)) console.log(`  ${f.why}: ${JSON.stringify(f.request)}`);
    process.exitCode = result.failures.length ? 1 : 0;
  } finally {
    server.closeAllConnections();
    server.close();
    fixture.remove();
  }
}
