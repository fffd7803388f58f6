#!/usr/bin/env python3
"""Procedural generator for Vexolund's three embedded pictures.

    chassis  resources/vexolund-chassis-texture-v1.png      1672 x 940, RGB
    knob     resources/vexolund-knob-face-v2.png            1270 x 1239, RGBA
    bass     resources/vexolund-gnarly-bass-overlay-v1.png  1916 x 821, RGBA

Everything is drawn from seeded noise and hand-placed curves, so the output is
the same on every run. Run through scripts/make-pictures.sh.
"""

import argparse
import math
import os

import numpy as np
from PIL import Image, ImageDraw

# ---------------------------------------------------------------------------
# Shared helpers


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def periodic_noise(rng, h, w, sigma):
    """Gaussian-filtered white noise that wraps around both edges (unit std)."""
    white = rng.standard_normal((h, w))
    if sigma <= 0:
        return white
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    kernel = np.exp(-2.0 * (math.pi * sigma) ** 2 * (fx * fx + fy * fy))
    out = np.fft.irfft2(np.fft.rfft2(white) * kernel, s=(h, w))
    return out / out.std()


def blur(a, sigma):
    """Gaussian blur through the FFT (wraps around; pad the input if that matters)."""
    h, w = a.shape
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    kernel = np.exp(-2.0 * (math.pi * sigma) ** 2 * (fx * fx + fy * fy))
    return np.fft.irfft2(np.fft.rfft2(a) * kernel, s=(h, w))


def padded_blur(a, sigma):
    p = int(3 * sigma) + 2
    return blur(np.pad(a, p, mode="edge"), sigma)[p:-p, p:-p]


def value_noise(rng, h, w, cell):
    """Smooth noise with features about `cell` pixels across (unit-ish range)."""
    gh, gw = h // cell + 3, w // cell + 3
    grid = rng.standard_normal((gh, gw)).astype(np.float32)
    img = Image.fromarray(grid, mode="F").resize((gw * cell, gh * cell), Image.BICUBIC)
    return np.asarray(img)[cell:cell + h, cell:cell + w].astype(np.float64)


def fbm(rng, h, w, cell, octaves=4, gain=0.5):
    total = np.zeros((h, w))
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        total += amp * value_noise(rng, h, w, max(2, int(cell)))
        norm += amp
        amp *= gain
        cell /= 2.0
    return total / norm


def bilinear(a, x, y):
    """Samples a (h, w) or (h, w, c) array at float pixel coordinates."""
    h, w = a.shape[:2]
    x = np.clip(x, 0, w - 1.001)
    y = np.clip(y, 0, h - 1.001)
    x0 = np.floor(x).astype(np.int32)
    y0 = np.floor(y).astype(np.int32)
    fx = x - x0
    fy = y - y0
    if a.ndim == 3:
        fx = fx[..., None]
        fy = fy[..., None]
    return ((a[y0, x0] * (1 - fx) + a[y0, x0 + 1] * fx) * (1 - fy)
            + (a[y0 + 1, x0] * (1 - fx) + a[y0 + 1, x0 + 1] * fx) * fy)


def catmull_rom(points, samples_per_segment=24, closed=False):
    pts = np.asarray(points, dtype=np.float64)
    if closed:
        pts = np.vstack([pts[-1], pts, pts[0], pts[1]])
    else:
        pts = np.vstack([2 * pts[0] - pts[1], pts, 2 * pts[-1] - pts[-2]])
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for t in np.linspace(0, 1, samples_per_segment, endpoint=False):
            t2, t3 = t * t, t * t * t
            out.append(0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2
                              + (-p0 + 3 * p1 - 3 * p2 + p3) * t3))
    if not closed:
        out.append(pts[-2])
    return np.array(out)


def to_u8(a):
    return np.clip(np.rint(a), 0, 255).astype(np.uint8)


def save_png(array, mode, path):
    Image.fromarray(array, mode=mode).save(path, format="PNG", optimize=True)
    print(f"{path}: {os.path.getsize(path)} bytes")


# ---------------------------------------------------------------------------
# Chassis texture: powder-coated cast metal, tiled behind the whole panel.
# Built only from wrap-around noise, so opposite edges join without a seam.


def make_chassis(path):
    h, w = 940, 1672
    rng = np.random.default_rng(1672940)
    target = np.array([26.0, 49.0, 52.0])

    # Powder-coat grain: single-pixel noise softened a touch.
    grain = 0.55 * periodic_noise(rng, h, w, 0.55) + 0.45 * rng.standard_normal((h, w))
    # Orange-peel relief of the coating, lit from the top left.
    relief = periodic_noise(rng, h, w, 2.2)
    relief_shade = (np.roll(relief, 1, axis=1) - relief) + (np.roll(relief, 1, axis=0) - relief)
    relief_shade /= relief_shade.std()
    # Gentle casting mottle so large areas do not look printed.
    mottle = periodic_noise(rng, h, w, 9.0)
    cloud = periodic_noise(rng, h, w, 55.0)

    lum = 3.6 * grain + 2.2 * relief_shade + 1.6 * mottle + 1.2 * cloud

    # Sparse lighter specks (filler grains in the coating) and a few dark pits.
    def specks(count, sigma, strength_lo, strength_hi):
        field = np.zeros((h, w))
        ys = rng.integers(0, h, count)
        xs = rng.integers(0, w, count)
        np.add.at(field, (ys, xs), rng.uniform(strength_lo, strength_hi, count))
        return blur(field, sigma) * (2 * math.pi * sigma * sigma)

    light = specks(2600, 0.6, 14, 46) + specks(500, 1.1, 10, 26)
    dark = specks(900, 0.7, 8, 20)

    chroma = periodic_noise(rng, h, w, 4.0)
    rgb = np.empty((h, w, 3))
    rgb[..., 0] = target[0] + 0.80 * lum + 0.95 * light - 0.7 * dark - 0.6 * chroma
    rgb[..., 1] = target[1] + 1.00 * lum + 1.00 * light - 1.0 * dark + 0.4 * chroma
    rgb[..., 2] = target[2] + 1.00 * lum + 1.00 * light - 1.0 * dark + 0.5 * chroma
    rgb += target - rgb.reshape(-1, 3).mean(axis=0)

    out = to_u8(rgb)
    save_png(out, "RGB", path)
    print("  mean colour", out.reshape(-1, 3).mean(axis=0).round(2))


# ---------------------------------------------------------------------------
# Knob face: a machined knob seen from above. Dark spun face, a groove, then
# a polished bevel, a brushed land and a rounded outer edge that reflect a
# studio environment (a big soft light top left, a weaker one bottom right).


def environment(dx, dy, dz):
    """Brightness (0..~1.3) seen in the reflected direction (dx, dy, dz); y is down."""
    az = np.arctan2(dy, dx)
    elev = np.arcsin(np.clip(dz, -1, 1))

    def lobe(center_az, center_elev, width_az, width_elev, strength):
        daz = np.angle(np.exp(1j * (az - center_az)))
        return strength * np.exp(-(daz / width_az) ** 2 - ((elev - center_elev) / width_elev) ** 2)

    sky = 0.10 + 0.22 * smoothstep(-0.2, 1.2, elev)
    key = lobe(math.radians(-135), math.radians(35), 0.55, 0.45, 1.15)
    fill = lobe(math.radians(40), math.radians(25), 0.45, 0.35, 0.55)
    rim = lobe(math.radians(-40), math.radians(12), 0.25, 0.20, 0.45)
    floor = 0.04 * smoothstep(0.3, -0.6, elev)
    return sky + key + fill + rim - floor


def conical(theta, strength, width, lights=(-135, 40, -40), weights=(1.0, 0.6, 0.35)):
    """Radial highlight streaks of a circularly brushed surface."""
    total = np.zeros_like(theta)
    for deg, wgt in zip(lights, weights):
        for offset in (0.0, math.pi):
            d = np.angle(np.exp(1j * (theta - math.radians(deg) - offset)))
            total += wgt * np.exp(-(d / width) ** 2)
    return strength * total


def make_knob(path):
    w, h = 1270, 1239
    cx, cy, radius = 633.0, 612.0, 498.5
    rng = np.random.default_rng(1270)

    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    dx = xx + 0.5 - cx
    dy = yy + 0.5 - cy
    dist = np.hypot(dx, dy)
    rho = dist / radius
    theta = np.arctan2(dy, dx)
    ux = dx / np.maximum(dist, 1e-6)
    uy = dy / np.maximum(dist, 1e-6)

    # Concentric machining marks: a 1-D noise along the radius.
    ring_len = int(radius * 3) + 8
    ring = blur(rng.standard_normal(ring_len)[None, :].repeat(4, axis=0), 0.8)[0]
    ring /= ring.std()
    rings = np.interp(dist * 3.0, np.arange(ring_len), ring)
    grain = 0.6 * rng.standard_normal((h, w)) + 0.4 * blur(rng.standard_normal((h, w)), 0.7) / 0.35

    # Radial profile: slope s > 0 tilts the surface normal outwards.
    face_edge, groove_out, bevel_out, land_out = 0.752, 0.778, 0.862, 0.905
    slope = np.zeros_like(rho)
    chamfer = (rho >= groove_out) & (rho < bevel_out)
    slope[chamfer] = -0.62 - 0.18 * smoothstep(groove_out, bevel_out, rho[chamfer])
    edge = rho >= land_out
    t = np.clip((rho - land_out) / (1.0 - land_out), 0, 1)
    slope[edge] = np.tan(np.radians(8 + 74 * t[edge] ** 1.35))
    nz = 1.0 / np.sqrt(1.0 + slope ** 2)
    nx = ux * slope * nz
    ny = uy * slope * nz
    # Reflect the straight-down view ray about the normal.
    rx, ry, rz = 2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1
    env = environment(rx, ry, rz)

    metal_tint = np.array([0.90, 0.97, 1.0])
    lum = np.zeros_like(rho)

    # Polished chamfer: mirror-like, with strong radial streaks.
    m = chamfer
    lum[m] = (0.35 + 0.85 * env[m] + conical(theta[m], 0.30, 0.22)
              + 0.035 * rings[m] + 0.02 * grain[m])
    # Brushed land: satin, fine rings, broad streaks.
    m = (rho >= bevel_out) & (rho < land_out)
    lum[m] = 0.42 + 0.45 * env[m] + conical(theta[m], 0.42, 0.16) + 0.07 * rings[m] + 0.03 * grain[m]
    # Rounded outer edge: reflections rolling off into the dark floor.
    m = edge
    lum[m] = (0.25 + 0.95 * env[m] + conical(theta[m], 0.22, 0.2) * (1 - t[m])
              + 0.03 * rings[m] + 0.02 * grain[m])
    lum[m] *= 1.0 - 0.75 * smoothstep(0.80, 1.0, t[m])

    rgb = lum[..., None] * 205.0 * metal_tint

    # Dark face: spun finish, grain and faint radial sheen.
    face = rho < face_edge
    face_lum = (1.0 + 0.06 * rings + 0.05 * grain + conical(theta, 0.05, 0.35)
                - 0.05 * smoothstep(0.55, face_edge, rho))
    face_rgb = face_lum[..., None] * np.array([36.0, 41.0, 43.0])
    rgb[face] = face_rgb[face]

    # Groove: a dark cut with a bright catch on its outer lip.
    groove = (rho >= face_edge) & (rho < groove_out)
    gt = (rho - face_edge) / (groove_out - face_edge)
    glum = 10 + 6 * np.sin(gt * math.pi) + 90 * np.exp(-((gt - 0.93) / 0.06) ** 2) * (0.6 + 0.4 * np.cos(theta + 2.4))
    rgb[groove] = (glum[..., None] * metal_tint)[groove]

    # Crisp catch lines where the chamfer meets the land and the land the edge.
    catch = np.exp(-((rho - bevel_out) * radius / 1.2) ** 2) * (0.55 + 0.45 * np.cos(theta + 2.36))
    shade = np.exp(-((rho - land_out) * radius / 1.5) ** 2)
    rgb += (70.0 * catch - 35.0 * shade)[..., None] * metal_tint

    # Soften the hard zone boundaries a little (sub-pixel aliasing).
    for c in range(3):
        soft = blur(rgb[..., c], 0.6)
        band = (np.abs(rho - face_edge) < 0.004) | (np.abs(rho - groove_out) < 0.004) \
            | (np.abs(rho - bevel_out) < 0.004) | (np.abs(rho - land_out) < 0.004)
        rgb[..., c][band] = soft[band]

    # Keep the face's average where the panel design expects it.
    face_mean = rgb[face].mean(axis=0)
    rgb[face] += np.array([36.0, 41.0, 43.0]) - face_mean

    alpha = np.clip((radius - dist) / 2.5 + 0.5, 0, 1)
    out = np.zeros((h, w, 4))
    out[..., :3] = rgb
    out[..., 3] = 255 * alpha
    out[alpha <= 0] = 0
    result = to_u8(out)
    save_png(result, "RGBA", path)
    print("  face mean", result[face][:, :3].mean(axis=0).round(2))


# ---------------------------------------------------------------------------
# Bass overlay: a big bass seen from the side, facing left with its mouth open,
# dark teal-green with cyan-white highlights on scales, gill plates and fin
# rays; its fins and tail dissolve into smoke. Transparent background.

BASS_W, BASS_H = 1916, 821
SUPER = 2  # supersampling of the shapes drawn with PIL


def over(dst, src):
    """Porter-Duff 'over' on premultiplied float RGBA arrays."""
    return src + dst * (1.0 - src[..., 3:4])


def premultiplied(rgb, alpha):
    out = np.empty(rgb.shape[:2] + (4,))
    out[..., :3] = rgb * alpha[..., None]
    out[..., 3] = alpha
    return out


def raster(draw_fn):
    """Antialiased coverage (0..1) of shapes drawn by draw_fn(draw, scale)."""
    img = Image.new("L", (BASS_W * SUPER, BASS_H * SUPER), 0)
    draw_fn(ImageDraw.Draw(img), SUPER)
    return np.asarray(img.resize((BASS_W, BASS_H), Image.BOX), dtype=np.float64) / 255.0


def scaled(points, k):
    return [(float(x) * k, float(y) * k) for x, y in points]


class Fin:
    """A fin as a fan of rays, each running from a base point to a tip point."""

    def __init__(self, base, tips, bend=0.0, notched=False, ray_width=2.6):
        self.base = np.asarray(base, dtype=np.float64)
        self.tips = np.asarray(tips, dtype=np.float64)
        self.bend = bend
        self.notched = notched
        self.ray_width = ray_width

    def ray(self, i, steps=24):
        b, t = self.base[i], self.tips[i]
        d = t - b
        normal = np.array([-d[1], d[0]])
        a = np.linspace(0, 1, steps)[:, None]
        return b + d * a + normal * self.bend * (a * (1 - a) * 4)

    def render(self):
        rays = [self.ray(i) for i in range(len(self.base))]
        steps = rays[0].shape[0]

        def membrane(draw, k, field):
            for i in range(len(rays) - 1):
                r0, r1 = rays[i], rays[i + 1]
                top = int(steps * 0.62) if self.notched else steps - 1
                across = int(255 * (i + 0.5) / (len(rays) - 1))
                for j in range(top):
                    value = {None: 255, "along": int(255 * (j + 0.5) / (steps - 1)), "across": across}[field]
                    draw.polygon(scaled([r0[j], r0[j + 1], r1[j + 1], r1[j]], k), fill=value)
                if self.notched:
                    # The membrane runs from the spine's tip down to the next spine.
                    for j in range(top, steps - 1):
                        f = (j - top) / (steps - 1 - top)
                        g = (j + 1 - top) / (steps - 1 - top)
                        low0 = r1[top] + (r1[min(top + 3, steps - 1)] - r1[top]) * f
                        low1 = r1[top] + (r1[min(top + 3, steps - 1)] - r1[top]) * g
                        value = {None: 255, "along": int(255 * (j + 0.5) / (steps - 1)), "across": across}[field]
                        draw.polygon(scaled([r0[j], r0[j + 1], low1, low0], k), fill=value)

        coverage = raster(lambda d, k: membrane(d, k, None))
        along = raster(lambda d, k: membrane(d, k, "along")) / np.maximum(coverage, 1e-4)
        across = raster(lambda d, k: membrane(d, k, "across")) / np.maximum(coverage, 1e-4)

        def ray_lines(draw, k):
            for r in rays:
                for j in range(steps - 1):
                    w = self.ray_width * (1.0 - 0.65 * j / (steps - 1))
                    draw.line(scaled([r[j], r[j + 1]], k), fill=255, width=max(1, int(round(w * k))))

        ray_cover = raster(ray_lines)
        return coverage, np.clip(along, 0, 1), np.clip(across, 0, 1), ray_cover


def resample(points, n):
    """n points evenly spaced along a polyline."""
    pts = np.asarray(points, dtype=np.float64)
    seg = np.hypot(*np.diff(pts, axis=0).T)
    s = np.concatenate([[0], np.cumsum(seg)])
    u = np.linspace(0, s[-1], n)
    return np.stack([np.interp(u, s, pts[:, 0]), np.interp(u, s, pts[:, 1])], axis=1)


def make_bass(path):
    W, H = BASS_W, BASS_H
    rng = np.random.default_rng(1916821)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float64) + 0.5

    # --- Silhouette ---------------------------------------------------------
    upper = catmull_rom([(100, 378), (160, 328), (260, 272), (400, 220), (560, 188), (720, 180), (880, 193),
                         (1040, 226), (1200, 283), (1330, 336), (1420, 360), (1480, 366)])
    lower = catmull_rom([(64, 490), (150, 515), (260, 547), (420, 592), (600, 622), (780, 630), (940, 612),
                         (1100, 566), (1240, 506), (1360, 462), (1420, 449), (1480, 445)])
    upper_lip = catmull_rom([(100, 378), (94, 392), (140, 402), (200, 413), (252, 426)], 12)
    lower_jaw = catmull_rom([(252, 426), (190, 446), (125, 466), (74, 476), (64, 490)], 12)

    def top(x):
        return np.interp(x, upper[:, 0], upper[:, 1])

    def bot(x):
        return np.interp(x, lower[:, 0], lower[:, 1])

    outline = list(map(tuple, upper)) + list(map(tuple, lower[::-1])) + list(map(tuple, lower_jaw[::-1]))
    outline += list(map(tuple, upper_lip[::-1]))
    body_alpha = raster(lambda d, k: d.polygon(scaled(outline, k), fill=255))
    body_alpha *= smoothstep(1482, 1430, xx)  # the peduncle runs into the tail

    t_top, t_bot = top(xx), bot(xx)
    depth = np.maximum(t_bot - t_top, 1.0)
    v = np.clip((yy - t_top) / depth, 0, 1)
    mid = 0.5 * (t_top + t_bot)

    # --- Body colour and light ---------------------------------------------
    q = 2 * v - 1
    nz = np.sqrt(np.clip(1 - 0.9 * q * q, 0.02, 1))
    ny = q
    norm = np.sqrt(ny * ny + nz * nz)
    ny, nz = ny / norm, nz / norm
    light = np.array([-0.30, -0.72, 0.62])
    light /= np.linalg.norm(light)
    diffuse = np.clip(ny * light[1] + nz * light[2], 0, 1)
    half = light + np.array([0, 0, 1.0])
    half /= np.linalg.norm(half)
    spec = np.clip(ny * half[1] + nz * half[2], 0, 1) ** 28

    dorsal = np.array([5.0, 33.0, 33.0])
    flank = np.array([15.0, 66.0, 60.0])
    belly = np.array([44.0, 100.0, 90.0])
    a = smoothstep(0.0, 0.48, v)[..., None]
    b = smoothstep(0.48, 1.0, v)[..., None]
    col = dorsal * (1 - a) + flank * a
    col = col * (1 - b) + belly * b
    col *= (0.50 + 0.80 * diffuse)[..., None]

    # Mottled saddles on the back and the ragged dark stripe along the flank.
    mottle = fbm(rng, H, W, 90, 4)
    stripe = np.exp(-((v - 0.50) / 0.085) ** 2) * smoothstep(-0.15, 0.45, mottle + 0.25)
    stripe *= smoothstep(380, 560, xx)
    saddles = smoothstep(0.0, 0.5, fbm(rng, H, W, 70, 3)) * smoothstep(0.42, 0.1, v)
    col *= (1 - 0.42 * stripe - 0.25 * saddles)[..., None]

    # --- Scales -------------------------------------------------------------
    col_w = 14.0 + 12.0 * np.clip((depth - 80) / 366, 0, 1)
    xs = np.linspace(0, W, W + 1)
    dep_x = np.maximum(bot(xs) - top(xs), 1)
    cw_x = 14.0 + 12.0 * np.clip((dep_x - 80) / 366, 0, 1)
    s_of_x = np.concatenate([[0], np.cumsum(1.0 / (0.85 * cw_x[:-1]))])
    s = np.interp(xx, xs, s_of_x)
    t = (yy - mid) / (col_w * 0.80)
    rr = 0.74
    owner_c = np.full(s.shape, np.nan)
    owner_j = np.zeros(s.shape)
    first = np.ceil(s - rr)
    for k in range(3):
        c = first + k
        off = 0.5 * (np.mod(c, 2))
        j = np.round(t - off)
        d = np.hypot(s - c, t - (j + off)) / rr
        take = np.isnan(owner_c) & (d < 1.0)
        owner_c[take] = c[take]
        owner_j[take] = j[take]
    owner_c = np.where(np.isnan(owner_c), np.round(s), owner_c)
    off = 0.5 * np.mod(owner_c, 2)
    ds = s - owner_c
    dt = t - (owner_j + off)
    d = np.hypot(ds, dt) / rr
    # Shadow cast by the scale in front (anterior), whose edge this one tucks under.
    pc = owner_c - 1
    poff = 0.5 * np.mod(pc, 2)
    pj = np.round(t - poff)
    dprev = np.hypot(s - pc, t - (pj + poff)) / rr - 1.0
    shadow = np.exp(-np.maximum(dprev, 0) / 0.10)
    ang = np.arctan2(dt, ds)
    rim = smoothstep(0.70, 0.95, d) * (1 - smoothstep(0.96, 1.0, d))
    rim_light = rim * np.clip(np.cos(ang + 0.9), 0, 1) ** 1.5
    cell_hash = np.sin(owner_c * 12.9898 + owner_j * 78.233) * 43758.5453
    cell_rand = cell_hash - np.floor(cell_hash)
    dome = 1 - d * d

    op_curve = catmull_rom([(380, 228), (440, 300), (474, 395), (462, 480), (410, 568)], 16)
    x_op = np.interp(yy, op_curve[:, 1], op_curve[:, 0], left=380, right=410)
    scaled_area = smoothstep(x_op + 4, x_op + 40, xx) * smoothstep(0.0, 0.06, v) * smoothstep(1.0, 0.93, v)
    outline_dark = smoothstep(0.93, 1.0, d) * (ds > 0)
    scale_shade = (0.78 + 0.22 * dome + 0.16 * (cell_rand - 0.5)) * (1 - 0.42 * shadow) * (1 - 0.3 * outline_dark)
    col = col * (1 - scaled_area + scaled_area * scale_shade)[..., None]
    sheen = (0.20 + 0.55 * diffuse + 0.4 * spec) * (0.55 + 0.9 * cell_rand ** 3)
    highlight = np.array([150.0, 236.0, 236.0])
    col += (highlight * (rim_light * sheen * scaled_area * 0.55))[..., None, :].reshape(H, W, 3) \
        if False else highlight * (rim_light * sheen * scaled_area * 0.55)[..., None]

    # Lateral line: a row of bright pores following the back's curve.
    y_ll = t_top + 0.30 * depth + 10 * np.sin((xx - 480) / 900 * math.pi)
    lateral = np.exp(-((yy - y_ll) / 1.6) ** 2) * smoothstep(x_op + 10, x_op + 60, xx) * smoothstep(1440, 1380, xx)
    lateral *= 0.55 + 0.45 * np.cos(s * 2 * math.pi) ** 2
    col += highlight * (0.35 * lateral)[..., None]

    # --- Head -----------------------------------------------------------------
    head = smoothstep(x_op + 6, x_op - 2, xx)
    skin = fbm(rng, H, W, 10, 3)
    col *= (1 + 0.10 * skin * head)[..., None]
    # Shadow behind the gill cover and its bright edge.
    behind = np.clip(xx - x_op, 0, None)
    col *= (1 - 0.5 * np.exp(-behind / 16) * (xx > x_op))[..., None]
    gill_edge = np.exp(-((xx - x_op) / 2.2) ** 2) * smoothstep(225, 260, yy) * smoothstep(575, 540, yy)
    col += highlight * (0.65 * gill_edge * (0.5 + 0.5 * diffuse))[..., None]
    pre_curve = catmull_rom([(320, 250), (352, 330), (364, 420), (350, 500), (318, 548)], 16)
    x_pre = np.interp(yy, pre_curve[:, 1], pre_curve[:, 0], left=320, right=318)
    pre_behind = np.clip(xx - x_pre, 0, None)
    in_pre = smoothstep(245, 270, yy) * smoothstep(550, 525, yy)
    col *= (1 - 0.32 * np.exp(-pre_behind / 10) * (xx > x_pre) * in_pre * head)[..., None]
    col += highlight * (0.40 * np.exp(-((xx - x_pre) / 1.8) ** 2) * in_pre)[..., None]
    # Cheek plates: a few faint arcs between the two edges.
    for frac in (0.35, 0.7):
        xc = x_pre + (x_op - x_pre) * frac
        col += highlight * (0.07 * np.exp(-((xx - xc) / 1.4) ** 2) * in_pre * head)[..., None]

    # Maxilla: the long bony upper jaw, reaching back under the eye.
    maxilla = catmull_rom([(104, 380), (170, 388), (240, 396), (300, 402), (318, 410)], 12)
    max_cover = raster(lambda d_, k: d_.line(scaled(maxilla, k), fill=255, width=int(5 * k)))
    max_shadow = raster(lambda d_, k: d_.line(scaled(maxilla + np.array([0, 6]), k), fill=255, width=int(7 * k)))
    col *= (1 - 0.45 * max_shadow)[..., None]
    col += highlight * (0.45 * max_cover)[..., None]
    lips = raster(lambda d_, k: (d_.line(scaled(upper_lip, k), fill=255, width=int(3 * k)),
                                 d_.line(scaled(lower_jaw, k), fill=255, width=int(3 * k))))
    col += highlight * (0.55 * lips)[..., None]

    # Eye.
    ex, ey, er = 252.0, 330.0, 29.0
    de = np.hypot(xx - ex, yy - ey)
    socket = np.exp(-((de - er - 3) / 4.0) ** 2)
    col *= (1 - 0.55 * socket)[..., None]
    iris = smoothstep(er + 0.8, er - 0.8, de)
    iris_col = np.array([40.0, 92.0, 80.0]) * (0.6 + 0.5 * smoothstep(er, 16, de))[..., None]
    iris_col *= (1 + 0.15 * np.sin(np.arctan2(yy - ey, xx - ex) * 23))[..., None]
    col = col * (1 - iris[..., None]) + iris_col * iris[..., None]
    pupil = smoothstep(16.5, 14.5, de)
    col *= (1 - 0.95 * pupil)[..., None]
    glint = smoothstep(6.5, 3.0, np.hypot(xx - ex + 8, yy - ey + 9))
    glint2 = smoothstep(3.2, 1.2, np.hypot(xx - ex - 9, yy - ey - 8))
    rim_eye = np.exp(-((de - er) / 1.2) ** 2) * np.clip(np.cos(np.arctan2(yy - ey, xx - ex) + 2.3), 0, 1)
    col += np.array([225.0, 255.0, 255.0]) * (0.95 * glint + 0.5 * glint2 + 0.5 * rim_eye)[..., None]

    # Dorsal rim light along the back and a soft underside shadow.
    col += highlight * (0.22 * np.exp(-((yy - t_top) / 5) ** 2) * smoothstep(120, 300, xx))[..., None]
    col *= (1 - 0.35 * np.exp(-((t_bot - yy) / 10) ** 2))[..., None]
    col += np.array([120.0, 220.0, 225.0]) * (0.30 * spec * (1 - scaled_area * 0.5))[..., None]

    body = premultiplied(np.clip(col, 0, 255), body_alpha)

    # Throat, seen through the open mouth.
    throat_poly = catmull_rom([(252, 426), (180, 406), (118, 401), (104, 438), (112, 466), (186, 446)], 10, closed=True)
    throat = raster(lambda d_, k: d_.polygon(scaled(throat_poly, k), fill=255))
    throat_rgb = np.zeros((H, W, 3)) + np.array([3.0, 14.0, 15.0])
    throat_rgb += np.array([20.0, 50.0, 48.0]) * smoothstep(150, 240, xx)[..., None]
    body = over(body, premultiplied(throat_rgb, throat * 0.96))

    # --- Fins ----------------------------------------------------------------
    def along_top(x0, x1, n, inset=6):
        bx = np.linspace(x0, x1, n)
        return np.stack([bx, top(bx) + inset], axis=1)

    def along_bottom(x0, x1, n, inset=6):
        bx = np.linspace(x0, x1, n)
        return np.stack([bx, bot(bx) - inset], axis=1)

    spiny_base = along_top(590, 915, 10)
    spiny_h = np.array([100, 152, 172, 168, 154, 134, 112, 92, 72, 56])
    spiny_tips = spiny_base + np.stack([46 + 6 * np.arange(10), -spiny_h], axis=1)
    soft_base = along_top(925, 1240, 13)
    soft_h = np.array([122, 152, 166, 168, 162, 150, 136, 118, 100, 82, 64, 46, 30])
    soft_tips = soft_base + np.stack([70 + 7 * np.arange(13), -soft_h], axis=1)
    anal_base = along_bottom(1085, 1300, 14)
    anal_h = np.array([42, 78, 104, 132, 150, 160, 158, 150, 138, 122, 104, 86, 66, 46])
    anal_tips = anal_base + np.stack([58 + 5 * np.arange(14), anal_h], axis=1)
    tail_base = np.stack([np.full(19, 1440.0), np.linspace(top(1440) + 3, bot(1440) - 3, 19)], axis=1)
    tail_edge = catmull_rom([(1862, 150), (1820, 270), (1772, 398), (1812, 530), (1872, 668)], 20)
    tail_tips = resample(tail_edge, 19)
    pect_base = resample([(498, 446), (506, 472), (516, 500)], 12)
    pect_tips = resample(catmull_rom([(715, 408), (758, 452), (760, 508), (716, 560), (646, 590)], 10), 12)
    pelv_base = resample([(598, 608), (622, 614), (648, 618)], 7)
    pelv_tips = resample(catmull_rom([(650, 762), (700, 782), (748, 772), (778, 742)], 10), 7)

    back_fins = [
        (Fin(spiny_base, spiny_tips, bend=0.06, notched=True, ray_width=3.2), (0.75, -1.0)),
        (Fin(soft_base, soft_tips, bend=0.05), (0.8, -0.9)),
        (Fin(anal_base, anal_tips, bend=-0.05), (0.8, 0.9)),
        (Fin(tail_base, tail_tips, bend=0.0, ray_width=3.0), (1.0, 0.0)),
    ]
    front_fins = [
        (Fin(pect_base, pect_tips, bend=-0.05, ray_width=2.4), (0.9, 0.2)),
        (Fin(pelv_base, pelv_tips, bend=0.04, ray_width=2.6), (0.5, 1.0)),
    ]

    fin_membrane = np.array([12.0, 58.0, 56.0])
    fin_ray = np.array([112.0, 206.0, 200.0])
    ragged = fbm(rng, H, W, 24, 4)
    streaky = fbm(rng, H, W, 6, 2)

    streak_grid = rng.random((40, 400))

    def fin_layer(fin):
        cover, along, across, rays = fin.render()
        # Noise in the fin's own coordinates: long streaks that follow the rays.
        n_rays = len(fin.base)
        fin_noise = bilinear(streak_grid, across * (n_rays - 1) * 3.3 + 5 * ragged, along * 9 + 3)
        fin_noise = 0.65 * fin_noise + 0.35 * (0.5 + 0.5 * ragged)
        # Toward the tips the membrane tears along the rays into tatters.
        tear = along - 0.62 + 0.75 * (fin_noise - 0.5) + 0.12 * streaky + 0.45 * smoothstep(0.8, 1.0, along)
        holes = smoothstep(-0.06, 0.10, tear)
        alpha = cover * (0.80 - 0.25 * along) * (1 - 0.92 * holes)
        ray_a = rays * (1 - 0.85 * holes) * (0.55 + 0.45 * (1 - along))
        rgb = fin_membrane * (0.8 + 0.5 * (1 - along))[..., None]
        rgb = rgb * (1 + 0.2 * streaky)[..., None]
        layer = premultiplied(rgb, alpha)
        layer = over(layer, premultiplied(np.broadcast_to(fin_ray, (H, W, 3)), 0.85 * ray_a))
        # What tears away becomes the smoke.
        seed = np.maximum(0.7 * cover, rays) * smoothstep(-0.25, 0.15, tear) * (0.35 + 0.65 * fin_noise)
        return layer, seed

    smoke_seed = np.zeros((H, W))
    smoke_dir = np.zeros((H, W, 2))
    back = np.zeros((H, W, 4))
    for fin, direction in back_fins:
        layer, seed = fin_layer(fin)
        back = over(back, layer)
        smoke_seed = np.maximum(smoke_seed, seed)
        smoke_dir += seed[..., None] * np.array(direction)
    front = np.zeros((H, W, 4))
    for fin, direction in front_fins:
        layer, seed = fin_layer(fin)
        front = over(front, layer)
        smoke_seed = np.maximum(smoke_seed, seed)
        smoke_dir += seed[..., None] * np.array(direction)

    # --- Smoke -----------------------------------------------------------------
    # Drift: away from the body and backwards, spread by a swirling curl field.
    spread_dir = padded_blur(smoke_dir[..., 0], 60), padded_blur(smoke_dir[..., 1], 60)
    mag = np.hypot(*spread_dir) + 1e-6
    base_vx = np.where(mag > 1e-3, spread_dir[0] / mag, 0.9)
    base_vy = np.where(mag > 1e-3, spread_dir[1] / mag, np.sign(yy - mid) * 0.6)
    psi = fbm(rng, H, W, 160, 3) + 0.35 * fbm(rng, H, W, 48, 2)
    vx_c = np.gradient(psi, axis=0)
    vy_c = -np.gradient(psi, axis=1)
    cmax = np.percentile(np.hypot(vx_c, vy_c), 95)
    vx = base_vx + 1.7 * vx_c / cmax
    vy = base_vy + 1.7 * vy_c / cmax

    # Semi-Lagrangian advection; the trail is the decaying sum of every step,
    # so thin seeds pull out into long curling strands.
    current = smoke_seed.copy()
    smoke = 0.5 * current
    step = 3.5
    for k in range(56):
        current = bilinear(current, xx - 0.5 - vx * step, yy - 0.5 - vy * step)
        smoke += 0.10 * current * 0.962 ** k
    smoke = 1.0 - np.exp(-1.3 * padded_blur(smoke, 0.8))
    wisps = fbm(rng, H, W, 30, 3)
    smoke *= 0.55 + 0.6 * smoothstep(-0.4, 0.5, wisps)

    # A faint haze around the whole fish so the wisps fade into nothing.
    haze = padded_blur(np.maximum(body_alpha, smoke_seed), 28)
    haze = np.clip(haze * 1.5 - 0.04, 0, 1) * (0.5 + 0.5 * smoothstep(-0.5, 0.5, fbm(rng, H, W, 60, 3)))

    smoke_rgb = np.array([14.0, 66.0, 64.0]) + np.array([60.0, 130.0, 130.0]) * (smoke ** 3)[..., None]
    image = premultiplied(np.broadcast_to(np.array([10.0, 48.0, 48.0]), (H, W, 3)), 0.22 * haze)
    image = over(image, premultiplied(smoke_rgb, np.clip(0.85 * smoke, 0, 1)))
    image = over(image, back)
    image = over(image, body)
    image = over(image, front)

    alpha = np.clip(image[..., 3], 0, 1)
    rgb = image[..., :3] / np.maximum(alpha, 1e-6)[..., None]
    out = np.zeros((H, W, 4))
    out[..., :3] = rgb
    out[..., 3] = alpha * 255
    result = to_u8(out)
    result[result[..., 3] == 0] = 0
    save_png(result, "RGBA", path)
    a8 = result[..., 3]
    print("  fully transparent %.3f, alpha > 10: %.3f" % ((a8 == 0).mean(), (a8 > 10).mean()))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pictures", nargs="*", default=[])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "resources"))
    args = parser.parse_args()
    which = args.pictures or ["chassis", "knob", "bass"]
    os.makedirs(args.out, exist_ok=True)
    if "chassis" in which:
        make_chassis(os.path.join(args.out, "vexolund-chassis-texture-v1.png"))
    if "knob" in which:
        make_knob(os.path.join(args.out, "vexolund-knob-face-v2.png"))
    if "bass" in which:
        make_bass(os.path.join(args.out, "vexolund-gnarly-bass-overlay-v1.png"))


if __name__ == "__main__":
    main()
