#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The folders' order, held: no file includes a header of a folder that
docs/homes.md lists after its own.

The order is the table under "## Folders" in docs/homes.md, read afresh at each
run, so the map and the check cannot drift apart. Folders named in one row
share a place; a folder the map does not name is not checked. Each include
against the order is told as file:line with both folders, and the run fails.

Usage: scripts/check_layers.py [source root]
"""

import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FOLDER = re.compile(r"`([A-Za-z0-9_.-]+)/[^`]*`")


def folder_order(homes: pathlib.Path) -> dict[str, int]:
    """Folder -> its place in the map's table of folders (0 lowest)."""
    order: dict[str, int] = {}
    in_table = False
    place = 0
    for line in homes.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_table = line.strip() == "## Folders"
            continue
        if not in_table or not line.startswith("|"):
            continue
        first_cell = line.split("|")[1]
        names = FOLDER.findall(first_cell)
        if not names:
            continue  # the header row and its rule
        for name in names:
            order.setdefault(name, place)
        place += 1
    return order


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    homes = root / "docs" / "homes.md"
    order = folder_order(homes)
    if len(order) < 2:
        print(f"{homes}: no table of folders under '## Folders'", file=sys.stderr)
        return 2

    faults = []
    for folder, place in sorted(order.items(), key=lambda item: item[1]):
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if match is None:
                    continue
                header = match.group(1)
                target = header.split("/", 1)[0]
                if "/" not in header or target not in order or order[target] <= place:
                    continue
                faults.append(
                    f"{relative}:{number}: {folder}/ includes {header} of {target}/, "
                    f"which docs/homes.md puts above it"
                )

    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the folders' order in docs/homes.md", file=sys.stderr)
        return 1
    print(f"layers: {len(order)} folders in order, no include against it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
