#!/usr/bin/env python3
"""Fails when a source file includes a folder that its module does not list.

The modules and what each stands on are read from the krev_module() lines of CMakeLists.txt;
a module may include its own folder and the folders of the modules below it, directly or
through others. A module's tests (*_test.cpp) may also include the test support (support/),
and, above the platform layers, the whole program they drive. Also fails on a cycle.
"""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
cmake = open(os.path.join(root, "CMakeLists.txt")).read()
modules = {}  # name -> (folder, [deps])
for m in re.finditer(r"^krev_module\((\w+)\s+(\S+)((?:\s+\w+)*)\)", cmake, re.M):
    modules[m.group(1)] = (m.group(2), m.group(3).split())
folder_of = {name: folder for name, (folder, _) in modules.items()}
module_at = {folder: name for name, folder in folder_of.items()}

def closure(name, seen=None, path=()):
    if name in path:
        sys.exit("layer check: cycle " + " -> ".join(path + (name,)))
    out = set()
    for d in modules[name][1]:
        if d not in modules:
            sys.exit(f"layer check: module {name} lists unknown module {d}")
        out.add(d)
        out |= closure(d, None, path + (name,))
    return out

allowed = {name: {folder_of[d] for d in closure(name)} | {folder_of[name]} for name in modules}
failures = []
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
for name, (folder, _) in modules.items():
    base = os.path.join(root, folder)
    for f in sorted(os.listdir(base)):
        if not f.endswith((".h", ".cpp")):
            continue
        is_test = f.endswith("_test.cpp") or f in ("testing.h", "test_env.h", "test_folder.h")
        text = open(os.path.join(base, f), encoding="utf-8", errors="replace").read()
        for inc in include.findall(text):
            inc_folder = os.path.dirname("src/" + inc)
            if inc_folder in allowed[name]:
                continue
            if is_test and (inc.startswith("support/") or
                            (not folder.startswith("src/platform/") and inc_folder in module_at)):
                continue
            if inc_folder not in module_at and not inc.startswith("support/"):
                failures.append(f"{folder}/{f}: includes \"{inc}\", which is no module's folder")
                continue
            failures.append(f"{folder}/{f}: includes \"{inc}\", but {name} does not stand on "
                            f"{module_at.get(inc_folder, inc_folder)}")
for line in failures:
    print(line)
if failures:
    print(f"{len(failures)} includes across the layers")
    sys.exit(1)
print(f"layers: {len(modules)} modules, no include across the layers")
