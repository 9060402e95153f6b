#!/usr/bin/env python3
"""Checks that the given translation units compile under another compiler.

The fuzz build uses clang, the test build g++; a construct only one of them
takes breaks the fuzz build unseen. This takes the test build's own compile
commands (compile_commands.json) for the listed sources, swaps the compiler
for the fuzz script's clang and checks each file with -fsyntax-only, in
parallel. It exits non-zero, naming every file that fails, with clang's
first errors.

  clang_syntax_check.py --compiler clang++-16 --commands compile_commands.json \
      --sources sources.txt [--jobs N] [--extra-flag FLAG ...]
"""

import argparse
import collections
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile
import time

# g++ options clang does not take or that only make sense with g++'s own
# precompiled header.
DROPPED = {"-fpch-preprocess", "-Winvalid-pch"}
# The same standard under the name clang 16 knows it by.
RENAMED = {"-std=c++23": "-std=c++2b", "-std=gnu++23": "-std=gnu++2b"}
SHOWN_ERROR_LINES = 30
# Precompiled for the files of a target that has no precompiled header of its own.
COMMON_HEADERS = ["algorithm", "array", "cstdint", "expected", "functional", "map", "memory", "optional", "span",
                  "string", "string_view", "unordered_map", "variant", "vector", "fmt/format.h"]
MIN_FILES_FOR_COMMON_PCH = 3


def split_command(entry):
    """The compile flags of an entry without output, input and g++'s
    precompiled header, and that header's path (or None)."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    flags, header = [], None
    i = 1
    while i < len(args):
        arg = args[i]
        if arg in ("-o", "-c"):
            i += 2
            continue
        if arg == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            header = args[i + 1]
            i += 2
            continue
        if arg not in DROPPED:
            flags.append(RENAMED.get(arg, arg))
        i += 1
    return flags, header


def run(args, cwd):
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace")
    return done.returncode, done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--commands", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--extra-flag", action="append", default=[])
    options = parser.parse_args()

    if not os.path.isfile(options.compiler) and not any(
            os.access(os.path.join(d, options.compiler), os.X_OK) for d in os.environ.get("PATH", "").split(":")):
        print(f"{options.compiler} is not installed; scripts/setup.sh installs it", file=sys.stderr)
        return 1
    try:
        with open(options.commands, encoding="utf-8") as f:
            commands = json.load(f)
    except (OSError, ValueError) as e:
        print(f"cannot read {options.commands}: {e}", file=sys.stderr)
        return 1
    with open(options.sources, encoding="utf-8") as f:
        wanted = {os.path.realpath(line.strip()) for line in f if line.strip()}

    by_file = {}
    for entry in commands:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path in wanted:
            by_file.setdefault(path, entry)
    missing = sorted(wanted - by_file.keys())
    if missing:
        print("no compile command for:\n  " + "\n  ".join(missing), file=sys.stderr)
        return 1

    started = time.monotonic()
    # Warnings are the other build's business; only errors fail here.
    common = ["-w"] + options.extra_flag
    units = []  # (file, directory, flags, header)
    for path, entry in by_file.items():
        flags, header = split_command(entry)
        units.append((path, entry["directory"], common + flags, header))
    failed = []

    def report(name, status, output):
        if status == 0:
            return
        failed.append(name)
        lines = output.splitlines()
        print(f"== {name} does not compile with {options.compiler}:")
        # The errors themselves first: a template error's context runs long.
        errors = [line for line in lines if "error:" in line]
        print("\n".join(errors[:SHOWN_ERROR_LINES // 3]))
        print("\n".join(lines[:SHOWN_ERROR_LINES]))
        if len(lines) > SHOWN_ERROR_LINES:
            print(f"... ({len(lines) - SHOWN_ERROR_LINES} more lines)")

    with tempfile.TemporaryDirectory(prefix="clang-check-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        # The files of one target share a clang PCH, built once: the engine's
        # headers where the target precompiles them, else the standard
        # headers most files include. Parsing headers is most of the time.
        common_header = os.path.join(scratch, "common.hxx")
        with open(common_header, "w", encoding="utf-8") as f:
            f.write("".join(f"#include <{h}>\n" for h in COMMON_HEADERS))
        per_flags = collections.Counter(tuple(flags) for _, _, flags, header in units if not header)
        units = [(path, directory, flags,
                  header or (common_header if per_flags[tuple(flags)] >= MIN_FILES_FOR_COMMON_PCH else None))
                 for path, directory, flags, header in units]
        pchs = {}
        for _, directory, flags, header in units:
            key = (header, tuple(flags))
            if header and key not in pchs:
                out = os.path.join(scratch, f"{len(pchs)}.pch")
                pchs[key] = (out, pool.submit(run, [options.compiler] + flags + ["-x", "c++-header", header,
                                                                                 "-o", out], directory))
        usable = {}
        for key, (out, future) in pchs.items():
            status, output = future.result()
            usable[key] = status == 0
            # The standard headers are only a shortcut: without them each file is read whole.
            if key[0] != common_header:
                report(key[0], status, output)
        futures = {}
        for path, directory, flags, header in units:
            key = (header, tuple(flags))
            if header and usable[key]:
                prefix = ["-include-pch", pchs[key][0]]
            elif header == common_header or not header:
                prefix = []
            else:
                continue  # the header's failure is reported already
            futures[pool.submit(run, [options.compiler] + flags + prefix + ["-fsyntax-only", path],
                                directory)] = path
        for future in concurrent.futures.as_completed(futures):
            report(futures[future], *future.result())
    print(f"{len(by_file)} files checked with {options.compiler} in {time.monotonic() - started:.0f} s, "
          f"{len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
