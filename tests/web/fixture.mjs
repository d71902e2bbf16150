// A small site for the server's tests and its fuzzer: a page with its compressed copies, a file with
// a hashed name, a dotfile, and symbolic links that lead out of it to a secret beside it.
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync} from "node:fs";
import {request} from "node:http";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {brotliCompressSync, gzipSync} from "node:zlib";

export const SECRET = "the secret beside the site";
export const PAGE = "<!doctype html><title>page</title>" + "the page ".repeat(50);

export function makeSite() {
  const top = mkdtempSync(join(tmpdir(), "brasslo-server-"));
  const site = join(top, "site");
  mkdirSync(join(site, "sub"), {recursive: true});
  mkdirSync(join(top, "outside"));
  writeFileSync(join(top, "secret.txt"), SECRET);
  writeFileSync(join(top, "outside", "secret.txt"), SECRET);
  writeFileSync(join(site, "index.html"), PAGE);
  writeFileSync(join(site, "index.html.br"), brotliCompressSync(PAGE));
  writeFileSync(join(site, "index.html.gz"), gzipSync(PAGE));
  writeFileSync(join(site, "sub", "index.html"), PAGE);
  writeFileSync(join(site, "launch.0123abcd.data"), "0123456789");
  writeFileSync(join(site, ".hidden"), SECRET);
  symlinkSync(join(top, "outside"), join(site, "link"));
  symlinkSync(join(top, "secret.txt"), join(site, "secret.txt"));
  symlinkSync(join(top, "secret.txt"), join(site, "page.js.br"));  // a compressed copy that leads out
  writeFileSync(join(site, "page.js"), "console.log('page');");
  return {top, site, remove: () => rmSync(top, {recursive: true, force: true})};
}

// One request with its path sent exactly as given; resolves to {status, headers, body}.
export function get(port, path, {method = "GET", headers = {}} = {}) {
  return new Promise((resolve, reject) => {
    const req = request({host: "127.0.0.1", port, path, method, headers, agent: false}, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
    });
    req.on("error", reject);
    req.end();
  });
}
