#!/usr/bin/env python3
"""Lists includes between client/src folders that run against the folder order.

A subsystem folder may include core/ and the folders below it, never one above:
a type that two folders share moves down to core/ instead. Exits 1 on any
arrow that runs upward or names a folder the order does not know.
"""
import os
import re
import sys

# Lowest first. Folders on one line share a rank and may not include each other.
ORDER = [
    ["platform"],
    ["core"],
    ["scene"],
    ["statics"],
    ["world_objects"],
    ["characters"],
    ["forms"],
    ["form_controllers"],
    ["skills"],
    ["hud"],
    ["inventory"],
    ["social"],
    ["maps_pvp"],
    ["quests"],
    ["gm"],
    ["world_events"],
    ["control"],
    ["session"],
    ["diagnostics"],
    ["net"],
    ["crash_reporting"],
    ["shell"],
]
RANK = {name: rank for rank, names in enumerate(ORDER) for name in names}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    head, sep, _ = path.partition("/")
    return head if sep else None


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "client", "src")
    src = os.path.normpath(src)
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".hpp", ".cpp", ".h", ".inl")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            here = folder_of(rel)
            if here is None:
                continue  # the entry point above every folder
            if here not in RANK:
                faults.append(f"{rel}: folder {here}/ has no place in the include order")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                there = folder_of(target)
                if there is None or not os.path.exists(os.path.join(src, target)):
                    continue  # a library or engine header, or one beside the file
                if there == here:
                    continue
                if there not in RANK:
                    faults.append(f"{rel}: includes {target}, whose folder has no place in the include order")
                elif RANK[there] >= RANK[here]:
                    faults.append(f"{rel}: includes {target} ({there}/ is not below {here}/)")
    for line in faults:
        print(line)
    if faults:
        print(f"{len(faults)} include(s) against the folder order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
