#!/usr/bin/env python3
"""Runs the brasslo binary on one automation script and checks what it produced.

A case is a script whose '#!' comment lines (plain comments to the binary) say how to run it and what
must come out:

  #! args: FLAGS            extra flags; --headless --script --events --data --assets --seed are added
                            unless given; {tmp} is the run's scratch folder (also the working folder)
  #! variant: FLAGS         run once per variant line, each with these flags added (a table of cases)
  #! stdin                  pass the script on standard input (--script -)
  #! windowed               run in a window (not --headless), under Xvfb when there is no display;
                            leak reports are off for it: the X11, D-Bus and GL libraries leak at exit
  #! runs: N                run N times on the same data folder; the checks look at the last run
  #! exit: N                exit status (default 0)
  #! stderr: TEXT           standard error contains TEXT
  #! nothing-written        no data folder, event log or other file appeared
  #! event: JSON [at S]     an event holding these fields, after the previous `event:` match (order
                            matters); `at S`: its "t" within one frame of S seconds
  #! no-event: JSON         no event holds these fields
  #! json FILE: PATH OP VALUE   a value in a JSON file the script wrote; PATH is dotted keys and
                            indexes (negative from the end), OP is ==, ~= (numbers within 1e-3), has
                            (string or array contains)
  #! png FILE: WxH          a PNG file of this size

Lines starting with '#=' are written out into commands before the script runs, from the game tables
the build exports (--tables):

  #= drags N                the drags that place every part of story stage N on the phone screen,
                            later parts first (they lie on top), then the loose parts of its other sets
"""
import argparse
import json
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

FRAME = 1 / 60
SKIPPED = 77
PHONE = (1080, 1920)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import gametables  # noqa: E402


def parse_case(path):
    spec = {"args": [], "variants": [], "exit": 0, "stderr": [], "events": [], "no_events": [], "json": [],
            "png": [], "runs": 1, "stdin": False, "nothing_written": False, "windowed": False}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.startswith("#!"):
                continue
            key, _, value = line[2:].strip().partition(":")
            key, value = key.strip(), value.strip()
            where = f"{path}:{number}"
            if key == "args":
                spec["args"] += shlex.split(value)
            elif key == "variant":
                spec["variants"].append(shlex.split(value))
            elif key == "exit":
                spec["exit"] = int(value)
            elif key == "runs":
                spec["runs"] = int(value)
            elif key == "stdin":
                spec["stdin"] = True
            elif key == "windowed":
                spec["windowed"] = True
            elif key == "stderr":
                spec["stderr"].append(value)
            elif key == "nothing-written":
                spec["nothing_written"] = True
            elif key in ("event", "no-event"):
                at = None
                if " at " in value.rsplit("}", 1)[-1]:
                    value, _, t = value.rpartition(" at ")
                    at = float(t)
                spec["events" if key == "event" else "no_events"].append((json.loads(value), at, where))
            elif key.startswith("json "):
                path_expr, op, expected = value.split(None, 2)
                spec["json"].append((key[5:].strip(), path_expr, op, json.loads(expected), where))
            elif key.startswith("png "):
                w, h = value.split("x")
                spec["png"].append((key[4:].strip(), int(w), int(h), where))
            else:
                raise SystemExit(f"{where}: unknown expectation '{key}'")
    return spec


def number(v):
    return str(int(v)) if float(v).is_integer() else repr(float(v))


def story_drags(tables, n):
    stage, seen, order = gametables.stage(tables, n), set(), []
    for variant in stage["variants"]:
        loose = [p for p in variant if not p.get("fixed") and p["image"] not in seen]
        seen.update(p["image"] for p in loose)
        order += reversed(loose)
    cx, cy = PHONE[0] / 2, PHONE[1] / 2
    lines = []
    for p in order:
        sx, sy = gametables.start_on(p, PHONE[1])
        tx, ty = p["at"]
        lines.append("drag %s %s %s %s\n" % tuple(number(v) for v in (cx + sx, sy, cx + tx, cy + ty)))
    return lines


def expand(case, tables, tmp):
    """The case's script with its '#=' lines written out (the case itself when it has none)."""
    with open(case, encoding="utf-8") as f:
        lines = f.readlines()
    if not any(line.startswith("#=") for line in lines):
        return case
    if not tables:
        raise SystemExit(f"{case}: '#=' lines need --tables")
    out = []
    for number_, line in enumerate(lines, 1):
        words = line[2:].split() if line.startswith("#=") else None
        if words is None:
            out.append(line)
        elif len(words) == 2 and words[0] == "drags":
            out += story_drags(gametables.load(tables), int(words[1]))
        else:
            raise SystemExit(f"{case}:{number_}: unknown '#=' line")
    script = os.path.join(tmp, "script")
    with open(script, "w", encoding="utf-8") as f:
        f.writelines(out)
    return script


def has_flag(args, flag):
    return any(a == flag or a.startswith(flag + "=") for a in args)


def holds(event, fields):
    return all(k in event and event[k] == v for k, v in fields.items())


def lookup(value, path_expr):
    for part in path_expr.split("."):
        if isinstance(value, list):
            value = value[int(part)]
        else:
            value = value[part]
    return value


def close(a, b):
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    return isinstance(a, (int, float)) and isinstance(b, (int, float)) and abs(a - b) <= 1e-3


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def run_once(binary, assets, case, spec, extra, tmp):
    args = spec["args"] + extra
    args = [a.replace("{tmp}", tmp) for a in args]
    defaults = [] if spec["windowed"] else [("--headless", None)]
    defaults += [("--data", os.path.join(tmp, "data")), ("--assets", assets),
                ("--seed", "1"), ("--events", os.path.join(tmp, "events.jsonl")),
                ("--script", "-" if spec["stdin"] else case)]
    for flag, value in defaults:
        if not has_flag(args, flag):
            args += [flag] if value is None else [flag, value]
    command, env = [binary] + args, dict(os.environ)
    if spec["windowed"]:
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        if not env.get("DISPLAY"):
            command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + command
    stdin = open(case, "rb") if spec["stdin"] else subprocess.DEVNULL
    try:
        proc = subprocess.run(command, cwd=tmp, stdin=stdin, capture_output=True, timeout=300, env=env)
    finally:
        if stdin is not subprocess.DEVNULL:
            stdin.close()
    return proc, args


def check(binary, assets, tables, case, spec, extra):
    failures = []
    with tempfile.TemporaryDirectory(prefix="brasslo-e2e-") as tmp:
        case = expand(case, tables, tmp)
        before = set(os.listdir(tmp))
        for _ in range(spec["runs"]):
            proc, args = run_once(binary, assets, case, spec, extra, tmp)
        label = " ".join(shlex.quote(a) for a in args)
        stderr = proc.stderr.decode("utf-8", "replace")
        if proc.returncode != spec["exit"]:
            failures.append(f"exit status {proc.returncode}, expected {spec['exit']}")
        for text in spec["stderr"]:
            if text not in stderr:
                failures.append(f"standard error lacks {text!r}")
        if spec["nothing_written"] and set(os.listdir(tmp)) != before:
            failures.append(f"files were written: {sorted(set(os.listdir(tmp)) - before)}")

        events = []
        events_path = os.path.join(tmp, "events.jsonl")
        if os.path.exists(events_path):
            with open(events_path, encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    try:
                        events.append(json.loads(line))
                    except ValueError:
                        failures.append(f"event log line {n} is not JSON: {line!r}")
        position = 0
        for fields, at, where in spec["events"]:
            index = next((i for i in range(position, len(events)) if holds(events[i], fields)), None)
            if index is None:
                failures.append(f"{where}: no event {json.dumps(fields)} after event #{position}")
                continue
            if at is not None and abs(events[index]["t"] - at) > FRAME + 1e-9:
                failures.append(f"{where}: event {json.dumps(fields)} at t={events[index]['t']}, expected {at}")
            position = index + 1
        for fields, _, where in spec["no_events"]:
            found = [e for e in events if holds(e, fields)]
            if found:
                failures.append(f"{where}: unexpected event {json.dumps(found[0])}")
        for name, path_expr, op, expected, where in spec["json"]:
            try:
                with open(os.path.join(tmp, name), encoding="utf-8") as f:
                    actual = lookup(json.load(f), path_expr)
            except (OSError, ValueError, KeyError, IndexError, TypeError) as e:
                failures.append(f"{where}: {name} {path_expr}: {e!r}")
                continue
            ok = (actual == expected if op == "==" else close(actual, expected) if op == "~="
                  else expected in actual if op == "has" else None)
            if ok is None:
                failures.append(f"{where}: unknown operator {op}")
            elif not ok:
                failures.append(f"{where}: {name} {path_expr} is {json.dumps(actual)}, expected {op} {json.dumps(expected)}")
        for name, w, h, where in spec["png"]:
            path = os.path.join(tmp, name)
            size = png_size(path) if os.path.exists(path) else None
            if size != (w, h):
                failures.append(f"{where}: {name} is {size}, expected {w}x{h}")
    if failures:
        print(f"FAILED: {label}\n  " + "\n  ".join(failures) + f"\n  stderr:\n{stderr[-3000:]}")
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--tables", help="the game tables the build exports, for '#=' lines")
    parser.add_argument("case")
    options = parser.parse_args()
    spec = parse_case(options.case)
    if spec["windowed"] and not os.environ.get("DISPLAY") and not shutil.which("xvfb-run"):
        print("no display and no xvfb-run: skipped")
        sys.exit(SKIPPED)
    results = [check(options.binary, options.assets, options.tables, options.case, spec, extra)
               for extra in spec["variants"] or [[]]]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
