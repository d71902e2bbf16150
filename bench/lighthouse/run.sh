#!/usr/bin/env bash
# Lighthouse's mobile audit of the built page (performance, accessibility, best practices, SEO) with
# Debian's chromium, the page served on loopback by the project's server. Reports; never fails on a
# score. bash bench/lighthouse/run.sh [SITE] (default build/web/site; scripts/web.sh builds it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
site="$(cd "${1:-$root/build/web/site}" && pwd)"
[ -d "$here/node_modules/lighthouse" ] || (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
[ -d "$root/tests/web/node_modules/sirv" ] || (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
port=$((20000 + RANDOM % 20000))
node "$root/tests/web/serve.mjs" "$site" "$port" &
server=$!
trap 'kill "$server"' EXIT
sleep 1
out="$(mktemp -d)"
flags="--headless=new --use-angle=swiftshader --enable-unsafe-swiftshader --ignore-gpu-blocklist"
[ "$(id -u)" -eq 0 ] && flags="$flags --no-sandbox"
CHROME_PATH="$(command -v chromium)" "$here/node_modules/.bin/lighthouse" "http://127.0.0.1:$port/?lang=en" \
  --quiet --output=json --output-path="$out/report.json" --chrome-flags="$flags" \
  --only-categories=performance,accessibility,best-practices,seo
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
for (const c of Object.values(r.categories)) console.log(`${c.title}: ${Math.round(c.score * 100)}`);
for (const id of ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "speed-index"])
  console.log(`  ${r.audits[id].title}: ${r.audits[id].displayValue}`);
const m = r.audits.metrics.details.items[0];
console.log(`  observed: first paint ${m.observedFirstContentfulPaint} ms, largest paint ${m.observedLargestContentfulPaint} ms`);
const lcp = r.audits["largest-contentful-paint-element"];
if (lcp && lcp.details) console.log("  largest paint: " + JSON.stringify(lcp.details.items[0]).slice(0, 300));
for (const c of Object.values(r.categories)) for (const ref of c.auditRefs) {
  const a = r.audits[ref.id];
  if (ref.weight > 0 && a.score !== null && a.score < 1) console.log(`  below full in ${c.title}: ${a.id} (${a.score})`);
}' "$out/report.json"
rm -rf "$out"
