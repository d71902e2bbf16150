// The page's server on a small fixture site: what it refuses (and that it keeps serving after), the
// compressed copies it picks, its validators, ranges and caching, and a short run of its fuzzer.
import assert from "node:assert/strict";
import {after, before, test} from "node:test";
import {brotliDecompressSync, gunzipSync} from "node:zlib";
import {PAGE, SECRET, get, makeSite} from "./fixture.mjs";
import {fuzz} from "./fuzz_server.mjs";
import {serve} from "./server.mjs";

let fixture, server, port;

before(async () => {
  fixture = makeSite();
  server = await serve(fixture.site, 0);
  port = server.address().port;
});

after(() => {
  server?.closeAllConnections();
  server?.close();
  fixture?.remove();
});

test("refused requests get their status, and the server goes on serving", async () => {
  const cases = [
    // [what, path, method, status]
    ["a lone percent sign", "/%", "GET", 400],
    ["a cut escape", "/index.html%E0%A4%A", "GET", 400],
    ["an escaped NUL", "/index.html%00.js", "GET", 400],
    ["a path that is not a path", "index.html", "GET", 400],
    ["a raw parent step", "/../secret.txt", "GET", 404],
    ["an escaped parent step", "/%2e%2e/secret.txt", "GET", 404],
    ["an escaped slash before a parent step", "/sub%2f..%2f..%2fsecret.txt", "GET", 404],
    ["a link to a folder outside", "/link/secret.txt", "GET", 404],
    ["a link to a file outside", "/secret.txt", "GET", 404],
    ["a compressed copy that links outside", "/page.js", "GET", 404],
    ["a dotfile", "/.hidden", "GET", 404],
    ["a missing file", "/nothing.js", "GET", 404],
    ...["POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH", "PROPFIND"].map((m) => [m, "/index.html", m, 405]),
  ];
  for (const [what, path, method, status] of cases) {
    const answer = await get(port, path, {method});
    assert.equal(answer.status, status, what);
    assert.ok(!answer.body.toString().includes(SECRET), what + " shows nothing from outside");
    if (status === 405) assert.equal(answer.headers.allow, "GET, HEAD", what);
    assert.equal((await get(port, "/")).status, 200, "still serving after " + what);
  }
});

test("the best compressed copy the browser accepts, with Vary and the right type", async () => {
  for (const [accept, encoding, unpack] of [
    ["gzip, deflate, br", "br", brotliDecompressSync],
    ["gzip", "gzip", gunzipSync],
    ["", undefined, (b) => b],
  ]) {
    const answer = await get(port, "/", {headers: {"accept-encoding": accept}});
    assert.equal(answer.status, 200);
    assert.equal(answer.headers["content-encoding"], encoding, accept);
    assert.equal(answer.headers.vary, "Accept-Encoding");
    assert.equal(answer.headers["content-type"], "text/html; charset=utf-8");
    assert.equal(unpack(answer.body).toString(), PAGE);
  }
  const sub = await get(port, "/sub/");
  assert.equal(sub.body.toString(), PAGE, "a folder's index.html");
});

test("validators, ranges, HEAD and caching by name", async () => {
  const first = await get(port, "/index.html", {headers: {"accept-encoding": "br"}});
  assert.ok(first.headers.etag && first.headers["last-modified"]);
  assert.equal(first.headers["cache-control"], "no-cache");
  const again = await get(port, "/index.html", {headers: {"accept-encoding": "br", "if-none-match": first.headers.etag}});
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  const plain = await get(port, "/index.html");
  assert.notEqual(plain.headers.etag, first.headers.etag, "each encoding its own validator");

  const part = await get(port, "/launch.0123abcd.data", {headers: {range: "bytes=2-5"}});
  assert.equal(part.status, 206);
  assert.equal(part.body.toString(), "2345");
  assert.equal(part.headers["content-range"], "bytes 2-5/10");
  assert.equal(part.headers["cache-control"], "public, max-age=31536000, immutable");
  assert.equal(part.headers["content-type"], "application/octet-stream");

  const head = await get(port, "/index.html", {method: "HEAD"});
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  assert.equal(Number(head.headers["content-length"]), PAGE.length);
});

test("a short fuzz: every answer well-formed, nothing from outside, still serving", async () => {
  const result = await fuzz(port, {requests: 1500, seconds: 20, seed: 7});
  assert.deepEqual(result.failures, [], JSON.stringify(result.failures.slice(0, 5)));
  assert.ok(result.sent >= 1500 || result.timedOut, `sent ${result.sent}`);
});
