#!/usr/bin/env python3
"""Draws the two white logo drawings of the footer (resources/Quorvane_Logo.svg and
resources/VS_Typo_Light.svg) from a small geometric stroke alphabet.

Each letter is a set of centre lines on a box of height 1; every stroke is turned into filled
outlines (one quad per segment, a disc at every joint), all wound the same way so that the
non-zero fill rule merges them. Run from the repository root."""

import math

STROKE = 0.17
RADIUS = 0.2
W = 0.78          # letter width (centre line)
T = STROKE / 2    # free ends reach the outer edge of horizontal bars


def letter(ch):
    w, t = W, T
    top, bot = -t, 1 + t
    return {
        'Q': [[(0, 0), (w, 0), (w, 1), (0, 1), (0, 0)], [(w * 0.62, 0.78), (w + 0.1, 1.1)]],
        'O': [[(0, 0), (w, 0), (w, 1), (0, 1), (0, 0)]],
        'U': [[(0, top), (0, 1), (w, 1), (w, top)]],
        'A': [[(0, bot), (0, 0), (w, 0), (w, bot)], [(0, 0.56), (w, 0.56)]],
        'R': [[(0, bot), (0, 0), (w, 0), (w, 0.52), (0, 0.52)], [(w * 0.5, 0.52), (w, 0.9), (w, bot)]],
        'V': [[(0, top), (0, 0.08), (w / 2, 1), (w, 0.08), (w, top)]],
        'N': [[(0, bot), (0, 0), (w, 1), (w, top)]],
        'E': [[(w, 0), (0, 0), (0, 1), (w, 1)], [(0, 0.5), (w * 0.82, 0.5)]],
        'L': [[(0, top), (0, 1), (w, 1)]],
        'M': [[(0, bot), (0, 0), (w / 2, 0.55), (w, 0), (w, bot)]],
        'S': [[(w, 0), (0, 0), (0, 0.5), (w, 0.5), (w, 1), (0, 1)]],
        'I': [[(0, top), (0, bot)]],
        'C': [[(w, 0), (0, 0), (0, 1), (w, 1)]],
    }[ch], (0 if ch == 'I' else w)


def is_right_angle(a, b, c):
    v1 = (a[0] - b[0], a[1] - b[1])
    v2 = (c[0] - b[0], c[1] - b[1])
    n = math.hypot(*v1) * math.hypot(*v2)
    return n > 0 and abs(v1[0] * v2[0] + v1[1] * v2[1]) / n < 1e-6


def round_corners(points):
    """Replaces the right-angled corners of a centre line by quarter arcs."""
    closed = points[0] == points[-1]
    pts = points[:-1] if closed else points
    n = len(pts)
    out = []
    for i, b in enumerate(pts):
        if not closed and (i == 0 or i == n - 1):
            out.append(b)
            continue
        a, c = pts[(i - 1) % n], pts[(i + 1) % n]
        if not is_right_angle(a, b, c):
            out.append(b)
            continue
        d1 = (a[0] - b[0], a[1] - b[1]); l1 = math.hypot(*d1)
        d2 = (c[0] - b[0], c[1] - b[1]); l2 = math.hypot(*d2)
        r = min(RADIUS, l1 / 2, l2 / 2)
        p1 = (b[0] + d1[0] / l1 * r, b[1] + d1[1] / l1 * r)
        p2 = (b[0] + d2[0] / l2 * r, b[1] + d2[1] / l2 * r)
        centre = (p1[0] + d2[0] / l2 * r, p1[1] + d2[1] / l2 * r)
        a1 = math.atan2(p1[1] - centre[1], p1[0] - centre[0])
        a2 = math.atan2(p2[1] - centre[1], p2[0] - centre[0])
        sweep = (a2 - a1 + math.pi) % (2 * math.pi) - math.pi
        steps = 5
        for k in range(steps + 1):
            ang = a1 + sweep * k / steps
            out.append((centre[0] + r * math.cos(ang), centre[1] + r * math.sin(ang)))
    if closed:
        out.append(out[0])
    return out


def orient(poly):
    area = sum(poly[i][0] * poly[(i + 1) % len(poly)][1] - poly[(i + 1) % len(poly)][0] * poly[i][1]
               for i in range(len(poly)))
    return poly if area > 0 else poly[::-1]


def outline(line, width):
    h = width / 2
    polys = []
    for a, b in zip(line, line[1:]):
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        nx, ny = -dy / length * h, dx / length * h
        polys.append(orient([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny),
                             (a[0] - nx, a[1] - ny)]))
    joints = line[1:-1] if line[0] != line[-1] else line[:-1]
    for p in joints:
        polys.append(orient([(p[0] + h * math.cos(2 * math.pi * k / 16), p[1] + h * math.sin(2 * math.pi * k / 16))
                             for k in range(16)]))
    return polys


def word(text, x0, y0, height, tracking):
    """Outlines of a word whose letters are `height` high, starting at (x0, y0)."""
    polys, x = [], x0
    for ch in text:
        lines, w = letter(ch)
        for line in lines:
            for poly in outline(round_corners(line), STROKE):
                polys.append([(x + (px + STROKE / 2) * height, y0 + (py + STROKE / 2) * height) for px, py in poly])
        x += (w + STROKE + tracking) * height
    return polys, x - tracking * height


def bounds(polys):
    xs = [p[0] for poly in polys for p in poly]
    ys = [p[1] for poly in polys for p in poly]
    return min(xs), min(ys), max(xs), max(ys)


def write_svg(path, polys, width, height, margin):
    x0, y0, x1, y1 = bounds(polys)
    scale = min((width - 2 * margin) / (x1 - x0), (height - 2 * margin) / (y1 - y0))
    ox = (width - (x1 - x0) * scale) / 2 - x0 * scale
    oy = (height - (y1 - y0) * scale) / 2 - y0 * scale
    d = ''.join('M' + 'L'.join('%.1f %.1f' % (ox + px * scale, oy + py * scale) for px, py in poly) + 'Z'
                for poly in polys)
    with open(path, 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                % (width, height, width, height))
        f.write('  <path fill="#ffffff" d="%s"/>\n</svg>\n' % d)


def main():
    mark, _ = word('QUORVANE', 0, 0, 1, 0.3)
    write_svg('resources/Quorvane_Logo.svg', mark, 294, 59, 2)

    top, top_right = word('VELMOR', 0, 0, 1, 0.3)
    small = 0.42
    _, natural = word('SONICS', 0, 0, small, 0)
    gaps = 5
    tracking = ((top_right - natural) / small) / gaps
    bottom, _ = word('SONICS', 0, 1.55, small, tracking)
    write_svg('resources/VS_Typo_Light.svg', top + bottom, 350, 108, 4)


if __name__ == '__main__':
    main()
