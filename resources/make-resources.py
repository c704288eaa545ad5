#!/usr/bin/env python3
"""Draws Trevalune's pictures and click sound.

Writes the fifteen PNG pictures and Pop.wav next to this script, using only
the Python standard library. Run it again after changing the art; the
generated files are checked in, so the build does not need Python.

    python3 resources/make-resources.py
"""

import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # supersampling per axis, for smooth edges


# --- shapes: each is a function (x, y) -> coverage test, in pixel units ---

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def segment(ax, ay, bx, by, width):
    half = width / 2.0
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if (y0 > y) != (y1 > y):
                if x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                    hit = not hit
        return hit
    return inside


def star_points(cx, cy, r_out, r_in):
    points = []
    for i in range(10):
        angle = -math.pi / 2 + i * math.pi / 5
        r = r_out if i % 2 == 0 else r_in
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return points


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


# --- colours ---

def rgb(hex_colour, alpha=255):
    return ((hex_colour >> 16) & 255, (hex_colour >> 8) & 255, hex_colour & 255, alpha)


def vertical(top, bottom, y0, y1):
    """A paint that fades from top to bottom between y0 and y1."""
    def paint(x, y):
        t = 0.0 if y1 == y0 else max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return paint


def solid(colour):
    return lambda x, y: colour


# --- rendering ---

class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def fill(self, shape, paint):
        if not callable(paint):
            paint = solid(paint)
        step = 1.0 / SAMPLES
        for py in range(self.height):
            row = self.pixels[py]
            for px in range(self.width):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                r, g, b, a = paint(px + 0.5, py + 0.5)
                cover = hits / (SAMPLES * SAMPLES) * a / 255.0
                dr, dg, db, da = row[px]
                out_a = cover + da * (1 - cover)
                if out_a == 0:
                    continue
                mix = lambda s, d: (s * cover + d * da * (1 - cover)) / out_a
                row[px] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)

    def png(self):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)  # no filter
            for r, g, b, a in row:
                raw += bytes((round(r), round(g), round(b), round(a * 255)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# --- the pictures ---

def button_half(width, is_plus, state):
    """One half of the 45x20 plus/minus control: plus half 23 wide at the left,
    minus half 22 wide at the right; enabled, disabled or pressed."""
    c = Canvas(width, 20)
    faces = {
        "enabled": (rgb(0xFDFDFD), rgb(0xDCDCDC), rgb(0x8A8A8A), rgb(0x3C3C3C)),
        "disabled": (rgb(0xF7F7F7), rgb(0xECECEC), rgb(0xC4C4C4), rgb(0xB4B4B4)),
        "pressed": (rgb(0xBDBDBD), rgb(0xA6A6A6), rgb(0x6E6E6E), rgb(0x1E1E1E)),
    }
    top, bottom, border, mark = faces[state]
    # The outer edge is rounded, the edge where the halves meet is straight.
    if is_plus:
        outline = union(rounded_rect(0, 0, width, 20, 4), rect(width - 5, 0, width, 20))
        inner = union(rounded_rect(1, 1, width, 19, 3), rect(width - 5, 1, width, 19))
    else:
        outline = union(rounded_rect(0, 0, width, 20, 4), rect(0, 0, 5, 20))
        inner = union(rounded_rect(0, 1, width - 1, 19, 3), rect(0, 1, 5, 19))
    c.fill(outline, border)
    c.fill(inner, vertical(top, bottom, 1, 19))
    if not is_plus:
        c.fill(rect(0, 1, 1, 19), border)  # the divider between the halves
    mid_x = width / 2.0 + (0.5 if is_plus else 0.0)
    c.fill(segment(mid_x - 5, 10, mid_x + 5, 10, 2.2), mark)
    if is_plus:
        c.fill(segment(mid_x, 5, mid_x, 15, 2.2), mark)
    return c


def green_tick(size=32):
    c = Canvas(size, size)
    s = size / 32.0
    c.fill(circle(16 * s, 16 * s, 14.5 * s), vertical(rgb(0x6BD06B), rgb(0x2E9A36), 2 * s, 30 * s))
    c.fill(ring(16 * s, 16 * s, 14.5 * s, 13.5 * s), rgb(0x237A2A))
    tick = union(segment(8.5 * s, 16.5 * s, 13.5 * s, 22 * s, 3.6 * s),
                 segment(13.5 * s, 22 * s, 23.5 * s, 10 * s, 3.6 * s))
    c.fill(tick, rgb(0xFFFFFF))
    return c


def red_minus(size=32):
    c = Canvas(size, size)
    s = size / 32.0
    c.fill(circle(16 * s, 16 * s, 14.5 * s), vertical(rgb(0xF07060), rgb(0xC8302A), 2 * s, 30 * s))
    c.fill(ring(16 * s, 16 * s, 14.5 * s, 13.5 * s), rgb(0x9A2320))
    c.fill(segment(9 * s, 16 * s, 23 * s, 16 * s, 4 * s), rgb(0xFFFFFF))
    return c


def star(filled, size=25):
    c = Canvas(size, size)
    points = star_points(12.5, 13.2, 11.5, 4.8)
    shape = polygon(points)
    if filled:
        c.fill(shape, rgb(0xB8860B))
        c.fill(polygon(star_points(12.5, 13.2, 10.0, 4.0)), vertical(rgb(0xFFE36E), rgb(0xF2A900), 2, 23))
    else:
        c.fill(shape, rgb(0x9A9A9A))
        c.fill(polygon(star_points(12.5, 13.2, 9.6, 3.7)), rgb(0xF4F4F4))
    return c


def bulb48():
    c = Canvas(48, 48)
    glass = union(circle(24, 19, 14), polygon([(14, 26), (34, 26), (30, 35), (18, 35)]))
    c.fill(glass, rgb(0xC99A00))
    c.fill(union(circle(24, 19, 12.6), polygon([(15.5, 26), (32.5, 26), (29, 34), (19, 34)])),
           vertical(rgb(0xFFF6B0), rgb(0xFFCC2E), 6, 34))
    c.fill(circle(19, 14, 3.5), rgb(0xFFFFFF, 200))  # the shine
    c.fill(segment(21, 30, 24, 24, 1.4), rgb(0xB07A00))
    c.fill(segment(24, 24, 27, 30, 1.4), rgb(0xB07A00))
    c.fill(rounded_rect(18, 35, 30, 43, 2), vertical(rgb(0xC8CCD2), rgb(0x7D848C), 35, 43))
    for y in (37.5, 40.5):
        c.fill(segment(18.5, y, 29.5, y, 0.9), rgb(0x5E646B))
    c.fill(rounded_rect(21, 43, 27, 46, 1.5), rgb(0x5E646B))
    return c


def badge48(colour_top, colour_bottom, edge, plus):
    c = Canvas(48, 48)
    c.fill(circle(24, 24, 22), edge)
    c.fill(circle(24, 24, 20.5), vertical(colour_top, colour_bottom, 4, 44))
    c.fill(segment(13, 24, 35, 24, 6), rgb(0xFFFFFF))
    if plus:
        c.fill(segment(24, 13, 24, 35, 6), rgb(0xFFFFFF))
    c.fill(minus(circle(24, 24, 19), circle(24, 30, 22)), rgb(0xFFFFFF, 60))  # gloss
    return c


def app48():
    """A balance: a pro pan (green) and a con pan (red) on a beam."""
    c = Canvas(48, 48)
    c.fill(rounded_rect(2, 2, 46, 46, 9), vertical(rgb(0x4A78C2), rgb(0x24467E), 2, 46))
    c.fill(segment(24, 10, 24, 38, 2.6), rgb(0xF2F2F2))
    c.fill(polygon([(16, 40), (32, 40), (28, 36), (20, 36)]), rgb(0xF2F2F2))
    c.fill(segment(9, 14, 39, 12, 2.2), rgb(0xF2F2F2))
    c.fill(circle(24, 12.5, 2.6), rgb(0xFFD24A))
    for x, top, colour in ((9, 14, 0x5BC25B), (39, 12, 0xE8574B)):
        c.fill(segment(x, top, x - 5, top + 12, 1.0), rgb(0xE0E0E0))
        c.fill(segment(x, top, x + 5, top + 12, 1.0), rgb(0xE0E0E0))
        bowl = minus(circle(x, top + 10, 7), rect(x - 8, top + 2, x + 8, top + 12))
        c.fill(bowl, rgb(colour))
    return c


def prefs32():
    """A gear."""
    c = Canvas(32, 32)
    teeth = []
    for i in range(8):
        angle = i * math.pi / 4
        ca, sa = math.cos(angle), math.sin(angle)
        teeth.append(segment(16 + 8 * ca, 16 + 8 * sa, 16 + 13.5 * ca, 16 + 13.5 * sa, 5.2))
    gear = minus(union(circle(16, 16, 10.5), *teeth), circle(16, 16, 4.5))
    c.fill(gear, vertical(rgb(0x9AA3AD), rgb(0x4E5660), 2, 30))
    c.fill(ring(16, 16, 5.6, 4.5), rgb(0x3A4048))
    return c


PICTURES = {
    "picadd.png": lambda: button_half(23, True, "enabled"),
    "picadddisabled.png": lambda: button_half(23, True, "disabled"),
    "picaddpressed.png": lambda: button_half(23, True, "pressed"),
    "picremove.png": lambda: button_half(22, False, "enabled"),
    "picremovedisabled.png": lambda: button_half(22, False, "disabled"),
    "picremovepressed.png": lambda: button_half(22, False, "pressed"),
    "GreenTick.png": green_tick,
    "RedMinus.png": red_minus,
    "FavoriteOff.png": lambda: star(False),
    "FavoriteOn.png": lambda: star(True),
    "Bulb48.png": bulb48,
    "Con48.png": lambda: badge48(rgb(0xF07060), rgb(0xB8241E), rgb(0x8A1C18), False),
    "Pro48.png": lambda: badge48(rgb(0x72D672), rgb(0x238A2C), rgb(0x1B6A22), True),
    "App48.png": app48,
    "Prefs32.png": prefs32,
}


def pop_wav(path):
    """A short soft click: a quickly fading tone with a little noise at its start."""
    rate = 44100
    length = int(rate * 0.045)
    seed = 12345
    frames = bytearray()
    for n in range(length):
        t = n / rate
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed / 0x7FFFFFFF) * 2 - 1
        tone = math.sin(2 * math.pi * 1150 * t) * math.exp(-t * 110)
        burst = noise * math.exp(-t * 900)
        attack = min(1.0, n / 40.0)
        value = attack * (0.55 * tone + 0.25 * burst)
        frames += struct.pack("<h", int(max(-1.0, min(1.0, value)) * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def main():
    for name, draw in PICTURES.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(draw().png())
    pop_wav(os.path.join(HERE, "Pop.wav"))


if __name__ == "__main__":
    main()
