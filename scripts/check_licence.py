#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Every source file names its licence in its first lines, as
"SPDX-License-Identifier: Apache-2.0" in the comment style of its language.

  scripts/check_licence.py [SOURCE_ROOT]

Prints each file without the line and exits 1; exits 0 when all have it.
"""
import pathlib
import sys

TAG = "SPDX-License-Identifier: Apache-2.0"
SUFFIXES = {".h", ".cpp", ".py", ".sh"}
NAMES = {"CMakeLists.txt"}
# Build and tool output, not sources.
SKIP = {".git", "out", "fuzz-out"}


def is_source(path: pathlib.Path) -> bool:
    return path.suffix in SUFFIXES or path.name in NAMES


def skipped(relative: pathlib.Path) -> bool:
    top = relative.parts[0]
    return top in SKIP or top == "build" or top.startswith("build-")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    missing = []
    count = 0
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if skipped(relative) or not path.is_file() or not is_source(path):
            continue
        count += 1
        with path.open(encoding="utf-8", errors="replace") as f:
            head = [f.readline() for _ in range(3)]
        if not any(TAG in line for line in head):
            missing.append(str(relative))
    for name in missing:
        print(f"{name}: no '{TAG}' line in its first three lines", file=sys.stderr)
    if missing:
        return 1
    print(f"licence: {count} source files name it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
