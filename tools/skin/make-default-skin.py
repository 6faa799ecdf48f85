#!/usr/bin/env python3
"""Draws the install's default skin (pictures and skin.ini) into
dist-template/bin/skin/<layout>/<skin>/, and the program's icon
dist-template/bin/kaloico.ico. Every picture is drawn here from simple
shapes; run again after changing it."""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "dist-template", "bin", "skin")

WHITE = (255, 255, 255)
NAVY_TOP = (46, 72, 120)
NAVY_BOTTOM = (22, 34, 62)


def write_bmp(path, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - w * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def blend(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def vertical(h, top, bottom):
    return lambda x, y: blend(top, bottom, y / max(1, h - 1))


def caption_button(kind):
    # 18 x 18 on the bar's colour: a white glyph in a light frame.
    def px(x, y):
        base = blend(NAVY_TOP, NAVY_BOTTOM, y / 17)
        if x in (0, 17) or y in (0, 17):
            return (90, 110, 150)
        ink = False
        if kind == "min":
            ink = 11 <= y <= 12 and 4 <= x <= 13
        elif kind == "max":
            ink = (4 <= x <= 13 and y in (4, 5, 13)) or (x in (4, 13) and 4 <= y <= 13)
        elif kind == "restore":
            ink = ((6 <= x <= 13 and y in (4, 11)) or (x in (6, 13) and 4 <= y <= 11) or
                   (4 <= x <= 11 and y in (7, 13)) or (x in (4, 11) and 7 <= y <= 13))
        elif kind == "close":
            ink = 4 <= x <= 13 and (abs(x - y) <= 0 or abs(x + y - 17) <= 0 or abs(x - y) == 1 or abs(x + y - 17) == 1)
        return WHITE if ink else base
    return px


# Tool glyphs, 16 x 16 each, in bar order; white is transparent.
def glyph(i, x, y):
    c = (8 - 0.5, 8 - 0.5)
    colours = [(200, 40, 40), (30, 120, 200), (40, 150, 60), (200, 140, 20), (120, 60, 170)]
    ink = colours[i % len(colours)]
    shapes = i % 8
    if shapes == 0:  # arrow left
        hit = (abs(y - 8) <= (x - 2) and 2 <= x <= 8) or (6 <= y <= 9 and 8 <= x <= 13)
    elif shapes == 1:  # line chart
        hit = abs(y - (12 - (x * 7) // 15) - (2 if x % 6 < 3 else 0)) <= 1 and 1 <= x <= 14
    elif shapes == 2:  # candles
        hit = (x in (3, 4) and 4 <= y <= 12) or (x in (8, 9) and 2 <= y <= 10) or (x in (12, 13) and 6 <= y <= 14)
    elif shapes == 3:  # house
        hit = (y >= 7 and 3 <= x <= 12 and y <= 13) or (y < 7 and abs(x - 7.5) <= y + 1 and y >= 1)
    elif shapes == 4:  # page
        hit = 3 <= x <= 12 and 2 <= y <= 13 and (x in (3, 12) or y in (2, 13) or y in (5, 8, 11))
    elif shapes == 5:  # plus in circle
        d = (x - c[0]) ** 2 + (y - c[1]) ** 2
        hit = 30 <= d <= 49 or (7 <= x <= 8 and 4 <= y <= 11) or (7 <= y <= 8 and 4 <= x <= 11)
    elif shapes == 6:  # bars
        hit = (2 <= x <= 4 and y >= 10) or (6 <= x <= 8 and y >= 6) or (10 <= x <= 12 and y >= 2)
    else:  # diamond
        hit = abs(x - 7.5) + abs(y - 7.5) <= 6
    return ink if hit and y < 15 else WHITE


def write_ico(path, sizes, pixel):
    # One 32-bit image per size (colour with alpha, bottom-up, then an empty
    # AND mask), as icon files hold them.
    images = []
    for n in sizes:
        colour = bytearray()
        for y in range(n - 1, -1, -1):
            for x in range(n):
                r, g, b, a = pixel(n, x, y)
                colour += bytes((b, g, r, a))
        mask = b"\0" * (((n + 31) // 32) * 4 * n)
        info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
        images.append(info + colour + mask)
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def program_icon(n, x, y):
    # A navy disc with a gold ring and a four-pointed star in its middle.
    s = n / 32.0
    cx = cy = (n - 1) / 2.0
    dx, dy = (x - cx) / s, (y - cy) / s
    d = (dx * dx + dy * dy) ** 0.5
    if d > 15.5:
        return (0, 0, 0, 0)
    gold = (255, 200, 60, 255)
    if abs(dx) + abs(dy) * 4 <= 9 or abs(dy) + abs(dx) * 4 <= 9:
        return gold
    if 10.5 <= d <= 13:
        return gold
    top = blend(NAVY_TOP, NAVY_BOTTOM, y / max(1, n - 1))
    return top + (255,)


def skin_ini():
    # Colours as 0x00BBGGRR numbers.
    def c(r, g, b):
        return r | (g << 8) | (b << 16)
    lines = [
        "[Color]",
        f"MenuText={c(235, 240, 250)}",
        f"HighLightText={c(255, 255, 255)}",
        f"CtrlBorder={c(70, 100, 160)}",
        f"HotBackground={c(198, 218, 250)}",
        f"CaptionText={c(255, 210, 80)}",
        f"ToolBarTop={c(250, 251, 253)}",
        f"ToolBarBottom={c(214, 222, 236)}",
        f"ToolBarMask={c(255, 255, 255)}",
        f"PageBarTop={c(240, 244, 250)}",
        f"PageBarBottom={c(210, 220, 236)}",
        f"PageBarText={c(20, 30, 60)}",
        f"StatusCol={c(90, 100, 120)}",
        f"StatusText={c(220, 224, 232)}",
        f"StatusTextRed={c(255, 70, 70)}",
        f"StatusTextGreen={c(60, 210, 90)}",
        f"StatusTextYellow={c(240, 200, 60)}",
        f"Splitter={c(120, 130, 150)}",
        f"WindowBorderOuter={c(20, 30, 50)}",
        f"WindowBorderMiddle={c(60, 80, 120)}",
        f"WindowBorderInner={c(30, 44, 72)}",
        f"MenuDark={c(46, 72, 120)}",
        f"MenuLight={c(220, 228, 242)}",
        "[Font]",
        "Size=12",
        "[CaptionFont]",
        "Size=14",
        "[UI]",
        "ToolBarButtonWidth=28",
        "ToolBarButtonHeight=22",
        "ToolBarImageWidth=16",
        "ToolBarImageHeight=16",
        "StatusBarHeight=24",
    ]
    return "\r\n".join(lines) + "\r\n"


def main():
    for layout, skin in ((0, 0), (0, 1), (1, 1)):
        d = os.path.join(OUT, str(layout), str(skin))
        os.makedirs(d, exist_ok=True)
        write_bmp(os.path.join(d, "lefttop.bmp"), 160, 26, vertical(26, NAVY_TOP, NAVY_BOTTOM))
        write_bmp(os.path.join(d, "righttop.bmp"), 90, 26, vertical(26, (36, 58, 100), NAVY_BOTTOM))
        for kind in ("min", "max", "restore", "close"):
            write_bmp(os.path.join(d, kind + "normal.bmp"), 18, 18, caption_button(kind))
        write_bmp(os.path.join(d, "toolbar.bmp"), 16 * 33, 16, lambda x, y: glyph(x // 16, x % 16, y))
        write_bmp(os.path.join(d, "leftbottom.bmp"), 24, 24, vertical(24, (58, 66, 84), (28, 32, 44)))
        write_bmp(os.path.join(d, "rightbottom.bmp"), 24, 24, vertical(24, (40, 46, 60), (20, 22, 30)))
        with open(os.path.join(d, "skin.ini"), "w", newline="") as f:
            f.write(skin_ini())
    write_ico(os.path.join(OUT, "..", "kaloico.ico"), (16, 32, 48), program_icon)
    return 0


if __name__ == "__main__":
    sys.exit(main())
