// A phone's radio link for the measures: an HTTP proxy on loopback that forwards to loopback servers
// only, and gives every request and response through it, the page's and its service worker's alike,
// one shared downstream of `mbps` megabits a second and a round trip of `rttMs` before each answer
// starts. It logs every downstream chunk as [time (ms since the epoch, when it is delivered), bytes],
// and every request with when it was asked, when its last byte arrived and its bytes on the link.
import {createServer, request as forward} from "node:http";

export async function startLink({mbps, rttMs}) {
  const bytesPerMs = (mbps * 1e6) / 8 / 1000;
  const chunks = [];
  const requests = [];
  let linkFreeAt = 0;  // when the shared downstream has sent everything queued so far
  const idle = [];  // [from, to] (ms since the epoch): the downstream had nothing to send
  // Queues `data` on the link; resolves once it has arrived.
  const deliver = (data) => {
    const start = Math.max(Date.now(), linkFreeAt);
    if (linkFreeAt > 0 && start > linkFreeAt) idle.push([linkFreeAt, start]);
    linkFreeAt = start + data.length / bytesPerMs;
    const at = linkFreeAt + rttMs / 2;
    chunks.push([at, data.length]);
    return new Promise((resolve) => setTimeout(resolve, Math.max(0, at - Date.now())));
  };
  const proxy = createServer((req, res) => {
    let target;
    try {
      target = new URL(req.url);
    } catch {
      return res.writeHead(400).end();
    }
    if (target.hostname !== "127.0.0.1" || target.protocol !== "http:") return res.writeHead(403).end();
    const entry = {path: target.pathname, asked: Date.now(), done: null, bytes: 0};
    requests.push(entry);
    const count = (data) => deliver(data).then(() => {
      entry.bytes += data.length;
      entry.done = Date.now();
    });
    // The request takes half the round trip up, the answer's first byte the other half down.
    setTimeout(() => {
      const upstream = forward({host: "127.0.0.1", port: target.port, path: target.pathname + target.search,
                                method: req.method, headers: req.headers}, async (answer) => {
        answer.pause();
        const head = Object.entries(answer.headers).reduce((n, [k, v]) => n + k.length + String(v).length + 4, 16);
        await count(Buffer.alloc(head));
        res.writeHead(answer.statusCode, answer.headers);
        let queue = Promise.resolve();
        answer.on("data", (data) => {
          answer.pause();
          queue = queue.then(() => count(data)).then(() => {
            res.write(data);
            answer.resume();
          });
        });
        answer.on("end", () => queue.then(() => res.end()));
        answer.resume();
      });
      upstream.on("error", () => res.writeHead(502).end());
      req.pipe(upstream);
    }, rttMs / 2);
  });
  await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
  return {
    port: proxy.address().port,
    // Bytes delivered, all or up to `until` (ms since the epoch).
    bytes: (until = Infinity) => chunks.reduce((n, [at, size]) => n + (at <= until ? size : 0), 0),
    // The requests so far: {path, asked, done (ms since the epoch; null while coming), bytes}.
    requests: () => requests.map((r) => ({...r})),
    // How long the downstream had nothing to send between `from` and `until` (ms since the epoch).
    idle: (from, until) => idle.reduce((n, [a, b]) => n + Math.max(0, Math.min(b, until) - Math.max(a, from)), 0),
    reset: () => {
      chunks.length = 0;
      requests.length = 0;
      idle.length = 0;
      linkFreeAt = 0;
    },
    stop: () => new Promise((resolve) => {
      proxy.closeAllConnections();
      proxy.close(resolve);
    }),
  };
}
