#!/usr/bin/env python3
"""Reads every #include of the engine, the game and the hosts against the arrows of arrows.txt and
names the file and line of each include that no arrow allows, and names any circle of arrows in the
table (folders that would include each other). Exit status 1 when there is either."""
import argparse
import os
import re
import sys

CHECKED = ["engine", "app", "sound", "front", "story", "picture", "desktop", "web"]
SOURCE_SUFFIXES = (".h", ".cpp", ".c")
SYSTEM_FAMILIES = {
    "<SDL>": lambda name: name.startswith("SDL"),
    "<GL>": lambda name: name.startswith(("GLES", "GL/")),
    "<JNI>": lambda name: name == "jni.h",
    "<emscripten>": lambda name: name.startswith("emscripten"),
}
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_arrows(path):
    """The table: {folder: set of folders and system families it may include}."""
    groups, arrows = {}, {}

    def expand(names, where):
        out = set()
        for name in names:
            if name.startswith("@"):
                if name not in groups:
                    sys.exit(f"{where}: unknown group {name}")
                out |= groups[name]
            else:
                out.add(name)
        return out

    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{number}"
            if line.startswith("@"):
                name, _, members = line.partition("=")
                groups[name.strip()] = expand(members.split(), where)
            else:
                folder, colon, allowed = line.partition(":")
                if not colon:
                    sys.exit(f"{where}: expected 'folder: allowed folders'")
                arrows[folder.strip()] = expand(allowed.split(), where)
    return arrows


def circles(arrows):
    """Each circle of arrows between the engine's folders, as the folders along it, the first again at
    the end. (The game's folders may use each other; its screens meet through app/navigation.h.)"""
    found, done = [], set()

    def visit(folder, path):
        if folder in path:
            found.append(path[path.index(folder):] + [folder])
            return
        if folder in done:
            return
        for target in sorted(arrows.get(folder, ())):
            if target in arrows and target != folder and target.startswith("engine/"):
                visit(target, path + [folder])
        done.add(folder)

    for folder in sorted(arrows):
        if folder.startswith("engine/"):
            visit(folder, [])
    return found


def folder_of(path, folders):
    """The longest table folder that holds `path`, or None."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check(root, arrows):
    """Every fault as 'file:line: what', in file order."""
    faults = []
    for top in CHECKED:
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                own = folder_of(os.path.dirname(path), arrows)
                if own is None:
                    faults.append(f"{path}:1: its folder has no line in the table")
                    continue
                with open(os.path.join(root, path), encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match:
                            fault = judge(match.group(1) == "<", match.group(2), own, arrows)
                            if fault:
                                faults.append(f"{path}:{number}: {own} {fault}")
    return faults


def judge(system, name, own, arrows):
    """Why `own` may not include `name`, or None when it may."""
    allowed = arrows[own]
    if system:
        for family, matches in SYSTEM_FAMILIES.items():
            if matches(name) and family not in allowed:
                return f"may not include {family} headers (<{name}>)"
        return None
    target = folder_of(os.path.dirname(name), arrows)
    if target is None:
        return f'includes "{name}", which lies in no folder of the table'
    if target != own and target not in allowed:
        return f'may not include {target} ("{name}")'
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("root", help="the source tree")
    parser.add_argument("--arrows", default=os.path.join(os.path.dirname(__file__), "arrows.txt"))
    args = parser.parse_args()
    arrows = read_arrows(args.arrows)
    faults = [f"{args.arrows}: the arrows go round: {' -> '.join(c)}" for c in circles(arrows)]
    faults += check(args.root, arrows)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
