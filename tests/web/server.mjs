// The built page's server on the loopback interface, for scripts/web.sh, the browser tests and the
// measures. Files are served by sirv (precompressed .br/.gz copies chosen by Accept-Encoding, with
// Vary, ETag and Last-Modified, byte ranges); in front of it, a guard answers what no static site
// should serve: a method other than GET or HEAD (405), a path that is not a valid URL (400), a
// dotfile or a path that resolves outside the site, through ".." or a symbolic link (404). It also
// passes on only the byte ranges sirv reads right (one range with a start): it would misread a
// suffix range and fail on a reversed one, and a server may always ignore a range.
import {accessSync, constants, realpathSync, statSync} from "node:fs";
import {createServer} from "node:http";
import {extname, resolve, sep} from "node:path";
import sirv from "sirv";

// Types sirv's table lacks, and charsets a browser would otherwise guess.
const TYPES = {
  ".data": "application/octet-stream", ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
};
// A name that carries its content's hash (launch.3f2a9c1d.data) never changes: cached for a year.
// Any other name is revalidated on each use, which its ETag makes cheap.
export const HASHED_NAME = /\.[0-9a-f]{8,}\.[a-z0-9]+$/;

// The site-relative path a request names, or the status that refuses it.
function check(root, request) {
  if (request.method !== "GET" && request.method !== "HEAD") return {status: 405};
  let path;
  try {
    if (!request.url.startsWith("/")) throw new Error("not a path");
    path = decodeURIComponent(new URL(request.url, "http://site").pathname);
  } catch {
    return {status: 400};
  }
  if (path.includes("\0")) return {status: 400};
  if (path.endsWith("/")) path += "index.html";
  const file = resolve(root, "." + path);
  if (!file.startsWith(root + sep) || file.slice(root.length).split(sep).some((p) => p.startsWith("."))) {
    return {status: 404};
  }
  // The file and the compressed copies sirv may send instead must all lie inside the site.
  let found = false;
  for (const candidate of [file, file + ".br", file + ".gz"]) {
    let real;
    try {
      real = realpathSync(candidate);
    } catch {
      continue;
    }
    if (!real.startsWith(root + sep)) return {status: 404};
    try {
      accessSync(real, constants.R_OK);
      found ||= candidate === file && statSync(real).isFile();
    } catch {
      return {status: 404};
    }
  }
  if (!found) return {status: 404};
  const range = /^bytes=(\d+)-(\d*)$/.exec(request.headers.range || "");
  if (!range || (range[2] !== "" && Number(range[2]) < Number(range[1]))) delete request.headers.range;
  return {path: "/" + file.slice(root.length + 1).split(sep).map(encodeURIComponent).join("/")};
}

// The request handler for the site in `root`; `onRequest(request, status)` hears of every answer.
export function siteHandler(root, onRequest = () => {}) {
  root = realpathSync(resolve(root));
  const files = sirv(root, {
    dev: true,  // looks each file up when asked, so a rebuilt site is served at once
    etag: true,
    extensions: [],
    gzip: true,
    brotli: true,
    setHeaders: (response, path) => {
      const type = TYPES[extname(path)];
      if (type) response.setHeader("Content-Type", type);
      response.setHeader("Cache-Control", HASHED_NAME.test(path) ? "public, max-age=31536000, immutable" : "no-cache");
    },
  });
  return (request, response) => {
    const {status, path} = check(root, request);
    if (status) {
      if (status === 405) response.setHeader("Allow", "GET, HEAD");
      response.writeHead(status, {"Content-Type": "text/plain; charset=utf-8"}).end(String(status));
      onRequest(request, response);
      return;
    }
    const query = request.url.indexOf("?");
    request.url = path + (query >= 0 ? request.url.slice(query) : "");
    response.on("finish", () => onRequest(request, response));
    files(request, response, () => response.writeHead(404).end("404"));
  };
}

// Resolves to the running server once it listens on 127.0.0.1:port (0: any free port, see .address()).
export function serve(root, port, onRequest) {
  const server = createServer(siteHandler(root, onRequest));
  // CONNECT and protocol upgrades bypass the request handler: refused the same way.
  const refuse = (request, socket) => socket.end("HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  server.on("connect", refuse);
  server.on("upgrade", refuse);
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}
