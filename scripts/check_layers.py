#!/usr/bin/env python3
"""Fails on an include that points up: a file of a layer may include its own folder and the layers below.

The layers and their order are read from docs/architecture.md (the numbered list under "## Layers").
Folders outside the list (tests, benchmarks, fuzz targets, tools, the stand-ins) sit above every layer;
no layer may include them. Prints each upward include and their count; exit status 1 when there is one.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
architecture = (root / "docs/architecture.md").read_text(encoding="utf-8")
section = architecture.split("## Layers", 1)[1].split("\n## ", 1)[0]
layers = re.findall(r"^\d+\. `([^`]+)/`", section, re.MULTILINE)
if not layers:
    sys.exit("check_layers: no layers found in docs/architecture.md")
rank = {layer: index for index, layer in enumerate(layers)}


def layer_of(path):
    """The listed layer that holds the path (the longest match), or None."""
    matches = [layer for layer in layers if path == layer or path.startswith(layer + "/")]
    return max(matches, key=len) if matches else None


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
upward = []
for source in sorted(root.rglob("*")):
    if source.suffix not in (".h", ".cpp", ".in") or not source.is_file():
        continue
    relative = source.relative_to(root).as_posix()
    if relative.startswith(("build", "run-work/")):
        continue
    own = layer_of(relative)
    if own is None:
        continue
    for target in include.findall(source.read_text(encoding="utf-8", errors="replace")):
        other = layer_of(target)
        if other is None:
            if "/" in target:
                upward.append(f"{relative}: {target} (not a layer)")
        elif rank[other] > rank[own]:
            upward.append(f"{relative}: {target} ({other} is above {own})")

for line in upward:
    print(line)
print(f"{len(upward)} upward includes in {len(layers)} layers")
sys.exit(1 if upward else 0)
