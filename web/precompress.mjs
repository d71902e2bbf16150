// Writes brotli (.br) and gzip (.gz) copies beside every compressible file of the built site, for a
// server that sends the best one a browser accepts. A copy no smaller than its file is not kept, and a
// copy newer than its file is not made again.
//   node web/precompress.mjs SITE
import {readdirSync, readFileSync, rmSync, statSync, writeFileSync} from "node:fs";
import {extname, join} from "node:path";
import {brotliCompressSync, constants, gzipSync} from "node:zlib";

const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".css", ".json", ".webmanifest", ".svg", ".wasm", ".ttf", ".txt", ".bin"]);

const ENCODINGS = [
  [".br", (data) => brotliCompressSync(data, {params: {
    [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
    [constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_GENERIC}})],
  [".gz", (data) => gzipSync(data, {level: 9})],
];

function mtime(path) {
  try {
    return statSync(path).mtimeMs;
  } catch {
    return -1;
  }
}

const site = process.argv[2];
if (!site) {
  console.error("usage: node precompress.mjs SITE");
  process.exit(2);
}
// The site's files, in its folders too (the data packages).
function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

for (const path of files(site)) {
  if (!COMPRESSIBLE.has(extname(path))) continue;
  const changed = mtime(path);
  let data = null;
  for (const [suffix, compress] of ENCODINGS) {
    const copy = path + suffix;
    if (mtime(copy) >= changed) continue;
    data ??= readFileSync(path);
    const packed = compress(data);
    if (packed.length < data.length) writeFileSync(copy, packed);
    else rmSync(copy, {force: true});
  }
}
