#!/usr/bin/env python3
"""What the page's code weighs: each file raw, gzip and brotli; and, for a wasm linked with its
function names (em++ --profiling-funcs), its code by library and its largest functions.

  code_size.py [--wasm NAMED.wasm --lib NAME=ARCHIVE ... [--top N]] FILE...

A function is put in the library whose archive defines its name (llvm-nm); the rest is the
compiler's runtime (libc, libc++, malloc). Brotli figures need Debian's python3-brotli."""
import argparse
import gzip
import subprocess
import sys

try:
    import brotli
except ImportError:
    brotli = None


def wire_sizes(data):
    gz = len(gzip.compress(data, 9))
    br = len(brotli.compress(data, quality=11)) if brotli else None
    return len(data), gz, br


def leb(data, pos):
    result = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return result, pos


def name(data, pos):
    length, pos = leb(data, pos)
    return data[pos:pos + length].decode("utf-8", "replace"), pos + length


def sections(data):
    if data[:4] != b"\0asm":
        sys.exit("not a wasm module")
    pos = 8
    while pos < len(data):
        kind = data[pos]
        size, pos = leb(data, pos + 1)
        yield kind, data[pos:pos + size]
        pos += size


def imported_functions(body):
    count, pos = leb(body, 0)
    functions = 0
    for _ in range(count):
        _, pos = name(body, pos)
        _, pos = name(body, pos)
        kind = body[pos]
        pos += 1
        if kind == 0:  # function: type index
            _, pos = leb(body, pos)
            functions += 1
        elif kind == 1:  # table: element type, limits
            pos += 1
            flags, pos = leb(body, pos + 0)
            _, pos = leb(body, pos)
            if flags & 1:
                _, pos = leb(body, pos)
        elif kind == 2:  # memory: limits
            flags, pos = leb(body, pos)
            _, pos = leb(body, pos)
            if flags & 1:
                _, pos = leb(body, pos)
        else:  # global: value type, mutability
            pos += 2
    return functions


def function_sizes(data):
    """Index -> body bytes, index -> name, and the size of every section by kind."""
    bodies, names, by_section, imports = {}, {}, {}, 0
    for kind, body in sections(data):
        label = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory",
                 6: "global", 7: "export", 9: "elem", 10: "code", 11: "data", 12: "datacount"}.get(kind, str(kind))
        if kind == 0:
            label, _ = name(body, 0)
        by_section[label] = by_section.get(label, 0) + len(body)
        if kind == 2:
            imports = imported_functions(body)
        elif kind == 10:
            count, pos = leb(body, 0)
            for i in range(count):
                size, pos = leb(body, pos)
                bodies[imports + i] = body[pos:pos + size]
                pos += size
        elif kind == 0 and label == "name":
            _, pos = name(body, 0)
            while pos < len(body):
                sub, pos = body[pos], pos + 1
                size, pos = leb(body, pos)
                if sub == 1:
                    count, p = leb(body, pos)
                    for _ in range(count):
                        index, p = leb(body, p)
                        names[index], p = name(body, p)
                pos += size
    return bodies, names, by_section


def defined_functions(archive):
    out = subprocess.run(["llvm-nm", "--defined-only", "--demangle", archive],
                         capture_output=True, text=True, check=True).stdout
    return {fields[2] for fields in (line.split(maxsplit=2) for line in out.splitlines())
            if len(fields) == 3 and fields[1] in "TtWw"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wasm")
    parser.add_argument("--lib", action="append", default=[])
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()

    def row(label, raw, gz, br):
        print(f"{label:<28} {raw:>10} {gz:>10} {br if br is not None else '-':>10}")

    print(f"{'file':<28} {'raw':>10} {'gzip':>10} {'brotli':>10}")
    totals = [0, 0, 0]
    for path in args.files:
        raw, gz, br = wire_sizes(open(path, "rb").read())
        row(path.rsplit("/", 1)[-1], raw, gz, br)
        totals = [totals[0] + raw, totals[1] + gz, totals[2] + (br or 0)]
    if args.files:
        row("total", totals[0], totals[1], totals[2] if brotli else None)
    if not args.wasm:
        return

    data = open(args.wasm, "rb").read()
    bodies, names, by_section = function_sizes(data)
    owners = []
    for spec in args.lib:
        label, archive = spec.split("=", 1)
        owners.append((label, defined_functions(archive)))
    by_library = {}
    for index, code in bodies.items():
        function = names.get(index, f"#{index}")
        library = next((label for label, defined in owners if function in defined), "runtime (libc, libc++)")
        by_library.setdefault(library, []).append(code)
    print(f"\nsections of {args.wasm.rsplit('/', 1)[-1]} (bytes)")
    for label, size in sorted(by_section.items(), key=lambda item: -item[1]):
        print(f"  {label:<26} {size:>10}")
    print("\ncode by library: its function bodies, raw and compressed on their own")
    print(f"  {'':<26} {'raw':>10} {'gzip':>10} {'brotli':>10}")
    for label, codes in sorted(by_library.items(), key=lambda item: -sum(map(len, item[1]))):
        raw, gz, br = wire_sizes(b"".join(codes))
        print(f"  {label:<26} {raw:>10} {gz:>10} {br if br is not None else '-':>10}")
    print(f"\nlargest {args.top} functions")
    for index, code in sorted(bodies.items(), key=lambda item: -len(item[1]))[:args.top]:
        print(f"  {len(code):>8} {names.get(index, f'#{index}')[:100]}")


if __name__ == "__main__":
    main()
