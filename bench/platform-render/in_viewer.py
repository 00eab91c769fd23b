#!/usr/bin/env python3
"""Exit 0 when every screen dump named is bm14's article viewer: a 640x400
graphics screen showing the line counter's colour (palette index 120, used by
no other screen); with --moved, the dumps must also differ from each other
(the article was scrolled between them)."""
import sys

args = sys.argv[1:]
moved = "--moved" in args
names = [a for a in args if a != "--moved"]
dumps = []
for name in names:
    try:
        data = open(name, "rb").read()
    except OSError:
        sys.exit(f"{name}: no screen dump (the script did not get there)")
    width = int.from_bytes(data[9:11], "little")
    height = int.from_bytes(data[11:13], "little")
    if data[:8] != b"VPCDUMP1" or data[8] != 1 or (width, height) != (640, 400) or 120 not in data[781:]:
        sys.exit(f"{name}: not the article viewer")
    dumps.append(data)
if moved and len(set(dumps)) != len(dumps):
    sys.exit("the article did not move between the dumps")
