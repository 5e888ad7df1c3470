#!/usr/bin/python3
"""Makes the launcher's artwork in res/: the brand font and the pictures.

  104  OrvantaTesselLatin-500.ttf  brand font (TrueType, 1024 units per em, weight 500)
  101  background.png              main window artwork, 1456 x 672
  107  background_shown.png        the artwork at its shown size, 728 x 336: every second
                                   pixel of background.png, exactly what the program's own
                                   halving makes of it (it spares the program that work)
  102  close_normal.png            close glyph, 40 x 40, #A6B8CF
  103  close_hover.png             close glyph, 40 x 40, #1FA8FF
  105  title_logo.png              wordmark "ORVANTA ZENTRIVO Launcher", 240 x 26
  106  title_logo_2x.png           the same wordmark at twice the size, 480 x 52, for HiDPI
       icons/zentrivo-launcher-N.png   desktop icon, N x N for N = 48, 128, 256 (installed by
                                   the package into the hicolor theme, not compiled in)

The brand font is derived from Inter (SIL Open Font License 1.1, no Reserved Font Name):
the variable font is fixed at weight 500, limited to Latin, scaled to 1024 units per em
and renamed. The pictures use the brand font for every text.

Needs Debian's python3-fonttools, python3-pil and fonts-inter-variable; run it with
/usr/bin/python3 (the python3 on PATH cannot import Debian's packages). The outputs are
committed, so the build never runs this script. Output is deterministic.
"""

import math
import os
import re
import sys

from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools.varLib.instancer import instantiateVariableFont
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "res")

BASE_FONT = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"
BASE_COPYRIGHT = "/usr/share/doc/fonts-inter-variable/copyright"

FAMILY = "OrvantaTesselLatin 500"
POSTSCRIPT = "OrvantaTesselLatin-500"
FONT_FILE = os.path.join(RES, "OrvantaTesselLatin-500.ttf")
LICENSE_FILE = os.path.join(RES, "OrvantaTesselLatin-500.LICENSE.txt")

# Latin: ASCII, Latin-1, Latin Extended-A and B, the usual punctuation and symbols.
LATIN = [*range(0x20, 0x7F), *range(0xA0, 0x250), *range(0x2000, 0x2070), 0x20AC, 0x2122,
         0x2190, 0x2191, 0x2192, 0x2193, 0x2212, 0x2713, 0x2715, 0x25CF]


# ---------------------------------------------------------------------------------------
# Brand font
# ---------------------------------------------------------------------------------------

def make_font():
    font = TTFont(BASE_FONT, recalcTimestamp=False)
    base_version = font["name"].getDebugName(5)
    font = instantiateVariableFont(font, {"wght": 500})
    for tag in ("STAT", "DSIG"):
        if tag in font:
            del font[tag]

    options = Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.recalc_timestamp = False
    subsetter = Subsetter(options)
    subsetter.populate(unicodes=LATIN)
    subsetter.subset(font)

    # The base font has no hinting programs, so its outlines scale cleanly (a hinted font
    # would need its 'cvt ' table scaled as well).
    assert not any(tag in font for tag in ("fpgm", "prep", "cvt ")), "base font is hinted"
    scale_upem(font, 1024)

    rename(font, base_version)
    os2 = font["OS/2"]
    os2.usWeightClass = 500
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (1 << 6)  # REGULAR, not bold/italic
    os2.achVendID = "ORVT"
    font["head"].macStyle = 0
    font["head"].fontRevision = 1.0
    font["head"].created = font["head"].modified = 0x0E0A_0000  # fixed: reproducible file
    font.save(FONT_FILE, reorderTables=True)
    write_font_license(font["name"].getDebugName(0))


def rename(font, base_version):
    name = font["name"]
    copyright_text = (name.getDebugName(0) + ". Modified Version for Orvanta: fixed at "
                      "weight 500, limited to Latin, scaled to 1024 units per em, renamed.")
    records = {
        0: copyright_text,
        1: FAMILY,
        2: "Regular",
        3: "1.000;ORVT;" + POSTSCRIPT,
        4: FAMILY,
        5: "Version 1.000; derived from Inter " + base_version.split(";")[0].replace("Version ", ""),
        6: POSTSCRIPT,
        13: name.getDebugName(13),
        14: name.getDebugName(14),
        16: FAMILY,
        17: "Regular",
    }
    # Drop every old record below the font-specific range (instance and family names of
    # the base); keep the feature names that the layout tables refer to.
    name.names = [record for record in name.names if record.nameID > 255]
    for name_id, text in records.items():
        name.setName(text, name_id, 3, 1, 0x409)  # Windows, Unicode BMP, English (US)
        name.setName(text, name_id, 1, 0, 0)  # Mac, Roman, English


def write_font_license(copyright_line):
    """The font's licence: the copyright and the OFL text as Debian ships it."""
    with open(BASE_COPYRIGHT, encoding="utf-8") as source:
        text = source.read()
    match = re.search(r"^License: OFL-1\.1\n((?: .*\n)+)", text, re.MULTILINE)
    if not match:
        sys.exit("OFL text not found in " + BASE_COPYRIGHT)
    lines = []
    for line in match.group(1).splitlines():
        line = line[1:]
        lines.append("" if line == "." else line)
    with open(LICENSE_FILE, "w", encoding="utf-8") as out:
        out.write(f"{FAMILY} ({os.path.basename(FONT_FILE)}, resource 104)\n\n")
        out.write(copyright_line + "\n\n")
        out.write("A Modified Version of Inter (https://rsms.me/inter/), made by "
                  "scripts/make_artwork.py.\nInter has no Reserved Font Name.\n\n")
        out.write("This Font Software is licensed under the SIL Open Font License, "
                  "Version 1.1.\n\n")
        out.write("-----------------------------------------------------------\n")
        out.write("SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007\n")
        out.write("-----------------------------------------------------------\n\n")
        out.write("\n".join(lines).rstrip() + "\n")


def brand_font(size):
    return ImageFont.truetype(FONT_FILE, size)


# ---------------------------------------------------------------------------------------
# Pictures
# ---------------------------------------------------------------------------------------

def rgba(hex_colour, alpha=255):
    value = int(hex_colour.lstrip("#"), 16)
    return (value >> 16 & 255, value >> 8 & 255, value & 255, alpha)


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(int(round(lerp(a, b, t))) for a, b in zip(c1, c2))


def smoothstep(edge0, edge1, x):
    t = min(1.0, max(0.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def save_png(image, name):
    assert image.mode == "RGBA"
    image.save(os.path.join(RES, name), optimize=True)


def draw_text_tracked(draw, xy, text, font, fill, tracking=0.0):
    """Draws text on a baseline letter by letter with extra space between letters (kerning
    kept); returns the end x."""
    x, y = xy
    for index, char in enumerate(text):
        draw.text((x, y), char, font=font, fill=fill, anchor="ls")
        x += font.getlength(char)
        if index + 1 < len(text):
            x += font.getlength(text[index:index + 2]) - font.getlength(text[index]) \
                - font.getlength(text[index + 1]) + tracking
    return x


# Background (101): drawn at 2x the stored size and reduced for smooth lines.
BG_W, BG_H = 1456, 672
SS = 2


def background_ground():
    """Dark navy ground: a vertical gradient that ends in the panel colour below the
    picture, a cool glow behind the waves and a slight vignette."""
    top, middle, bottom = rgba("#0A1020"), rgba("#101A31"), rgba("#1D2538")
    column = Image.new("RGBA", (1, BG_H))
    for y in range(BG_H):
        t = y / (BG_H - 1)
        row = mix(top, middle, t / 0.55) if t < 0.55 else mix(middle, bottom, (t - 0.55) / 0.45)
        column.putpixel((0, y), row)
    ground = column.resize((BG_W, BG_H), Image.NEAREST)

    glow = Image.new("L", (BG_W, BG_H), 0)
    ImageDraw.Draw(glow).ellipse((760, 90, 1500, 640), fill=120)
    glow = glow.filter(ImageFilter.GaussianBlur(150))
    blue = Image.new("RGBA", (BG_W, BG_H), rgba("#0B5BD3"))
    blue.putalpha(glow.point(lambda v: v * 0.55))
    ground = Image.alpha_composite(ground, blue)

    vignette = Image.new("L", (BG_W, BG_H), 0)
    ImageDraw.Draw(vignette).rectangle((0, 0, BG_W, BG_H), fill=90)
    ImageDraw.Draw(vignette).ellipse((-300, -260, BG_W + 300, BG_H + 200), fill=0)
    vignette = vignette.filter(ImageFilter.GaussianBlur(120))
    shade = Image.new("RGBA", (BG_W, BG_H), rgba("#04070F"))
    shade.putalpha(vignette)
    return Image.alpha_composite(ground, shade)


def wave_y(x, line, lines, ribbon):
    """The wave lines: each ribbon is a bundle of curves whose phase shifts a little from
    line to line, so the bundle twists as it flows from left to right."""
    u = line / (lines - 1)  # 0..1 across the bundle
    p = x / BG_W  # 0..1 across the picture
    centre, rise, amplitude, frequency, twist, phase = ribbon
    middle = centre - rise * math.sin(p * 2.1 + 0.2)
    swing = amplitude * (0.35 + 0.65 * p)
    return middle + swing * math.sin(p * frequency + phase + u * twist)


RIBBONS = [
    # centre, rise, amplitude, frequency, twist, phase
    (400, 70, 120, 5.2, 2.2, 0.4),
    (430, 40, 80, 6.6, 1.5, 2.3),
]


def draw_waves(canvas):
    """Draws the wave lines on a 2x canvas; they fade in from the left so the text area
    stays calm."""
    lines = 36
    layer = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    light, deep = rgba("#5CC2FF"), rgba("#0A6CF0")
    for index, ribbon in enumerate(RIBBONS):
        for line in range(lines):
            u = line / (lines - 1)
            colour = mix(light, deep, u) if index == 0 else mix(deep, light, u * 0.6)
            strength = (0.45 + 0.55 * math.sin(u * math.pi)) * (1.0 if index == 0 else 0.6)
            points = [(step * SS, wave_y(step, line, lines, ribbon) * SS)
                      for step in range(0, BG_W + 8, 4)]
            for (x0, y0), (x1, y1) in zip(points, points[1:]):
                p = x0 / (BG_W * SS)
                fade = smoothstep(0.40, 0.78, p)
                alpha = int(200 * strength * fade)
                if alpha > 2:
                    # 2.5 px wide: shown at half size by nearest-neighbour sampling, a line
                    # must cover every second pixel to stay unbroken.
                    draw.line((x0, y0, x1, y1), fill=colour[:3] + (alpha,), width=5)
    # A soft bloom under the sharp lines.
    bloom = layer.filter(ImageFilter.GaussianBlur(12 * SS))
    canvas.alpha_composite(bloom)
    canvas.alpha_composite(bloom)
    canvas.alpha_composite(layer)


def blend_into_panel(picture):
    """The lowest rows fade into the panel colour below the picture, without a seam."""
    panel = Image.new("RGBA", picture.size, rgba("#20283A"))
    mask = Image.new("L", picture.size, 0)
    draw = ImageDraw.Draw(mask)
    start = BG_H - 150
    for y in range(start, BG_H):
        draw.line((0, y, BG_W, y), fill=int(255 * smoothstep(start, BG_H - 6, y)))
    return Image.composite(panel, picture, mask)


def make_background():
    ground = background_ground()
    canvas = ground.resize((BG_W * SS, BG_H * SS), Image.BICUBIC)
    draw_waves(canvas)
    picture = canvas.resize((BG_W, BG_H), Image.LANCZOS)

    draw = ImageDraw.Draw(picture)
    left = 96
    white = (255, 255, 255, 255)
    accent = rgba("#1FA8FF")
    # Accent bar above the product name.
    draw.rounded_rectangle((left, 188, left + 56, 194), radius=3, fill=accent)
    title = brand_font(78)
    draw.text((left - 4, 214), "Orvanta Zentrivo", font=title, fill=white)
    tagline = brand_font(30)
    draw.text((left, 330), "Keep every SSD fast, healthy and current.", font=tagline,
              fill=(255, 255, 255, 236))
    draw.text((left, 376), "Diagnostics, firmware and tuning in one tool.", font=tagline,
              fill=(255, 255, 255, 236))
    picture = blend_into_panel(picture)
    picture.putalpha(255)
    save_png(picture, "background.png")
    save_png(keep_every_second_pixel(picture), "background_shown.png")


def keep_every_second_pixel(picture):
    """Halves a picture the way the program's nearest-neighbour scaling does: target pixel
    (x, y) is source pixel (2x, 2y). (PIL's own NEAREST samples pixel centres, which picks
    the odd pixels instead.)"""
    width, height = picture.size
    data = picture.tobytes()
    row_bytes = width * 4
    half = bytearray()
    for y in range(0, height - height % 2, 2):
        row = data[y * row_bytes:(y + 1) * row_bytes]
        for x in range(0, width - width % 2, 2):
            half += row[x * 4:x * 4 + 4]
    return Image.frombytes("RGBA", (width // 2, height // 2), bytes(half))


def make_close(colour, name):
    """A diagonal cross with round ends, drawn large and reduced for smooth edges."""
    scale = 16
    size = 40 * scale
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    inset, width = 11 * scale, int(3.4 * scale)
    for (x0, y0, x1, y1) in ((inset, inset, size - inset, size - inset),
                             (size - inset, inset, inset, size - inset)):
        draw.line((x0, y0, x1, y1), fill=colour, width=width)
        for (cx, cy) in ((x0, y0), (x1, y1)):
            r = width / 2
            draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour)
    glyph = layer.resize((40, 40), Image.BOX)  # area coverage: exact edges, no ringing
    # The reduced pixels keep the cross's colour; only the alpha carries the edges.
    alpha = glyph.getchannel("A")
    solid = Image.new("RGBA", (40, 40), colour)
    solid.putalpha(alpha)
    save_png(solid, name)


def draw_emblem(draw, cx, cy, r, gap):
    """The tessellated diamond of the title logo: four facets in different whites with fine
    gaps between them."""
    facets = [((cx, cy - r), (cx + r, cy), (cx, cy)), ((cx + r, cy), (cx, cy + r), (cx, cy)),
              ((cx, cy + r), (cx - r, cy), (cx, cy)), ((cx - r, cy), (cx, cy - r), (cx, cy))]
    for facet, shade in zip(facets, (255, 205, 150, 225)):
        draw.polygon(facet, fill=(255, 255, 255, shade))
    draw.line((cx - r, cy, cx + r, cy), fill=(0, 0, 0, 0), width=gap)
    draw.line((cx, cy - r, cx, cy + r), fill=(0, 0, 0, 0), width=gap)


def make_title_logo():
    """Emblem, maker and product wordmark, then "Launcher"; white on transparent. Drawn at
    four times the size and reduced, so the letter spacing keeps its fractions."""
    width, height, k = 240, 26, 4
    baseline = 17 * k  # caps of about 9 px centred in the 26-pixel strip
    emblem_size = 22
    logo = Image.new("RGBA", (width * k, height * k), (0, 0, 0, 0))
    draw = ImageDraw.Draw(logo)

    c, r, gap = height * k / 2, emblem_size * k / 2 - k, int(1.2 * k)
    draw_emblem(draw, emblem_size * k / 2, c, r, gap)

    white = (255, 255, 255, 255)
    caps = brand_font(12 * k)
    x = draw_text_tracked(draw, ((emblem_size + 7) * k, baseline), "ORVANTA", caps, white, 1.0 * k)
    x = draw_text_tracked(draw, (x + 5 * k, baseline), "ZENTRIVO", caps, white, 1.0 * k)
    # A hairline divider, then the word "Launcher" in a softer white.
    divider = round(x / k + 7) * k
    draw.rectangle((divider, 8 * k, divider + k - 1, 18 * k), fill=(255, 255, 255, 110))
    word = brand_font(13 * k)
    draw.text((divider + 7 * k, baseline), "Launcher", font=word, fill=(255, 255, 255, 215),
              anchor="ls")
    end = (divider + 7 * k + word.getlength("Launcher")) / k
    if end > width:
        sys.exit(f"title logo text is {end:.0f} px wide, more than {width}")
    # Both sizes are reduced from the same drawing, so the large one is the small one's
    # full-resolution twin. Colour stays white everywhere; reduction only shaped the alpha.
    for factor, name in ((1, "title_logo.png"), (2, "title_logo_2x.png")):
        size = (width * factor, height * factor)
        solid = Image.new("RGBA", size, white)
        solid.putalpha(logo.resize(size, Image.BOX).getchannel("A"))
        save_png(solid, name)


# Desktop icon: the title logo's emblem on a rounded navy square.
ICON_SIZES = (48, 128, 256)


def make_icon(size):
    """Drawn at eight times the size and reduced by area, so every size has clean edges."""
    k = 8
    big = size * k
    top, bottom = rgba("#101A31"), rgba("#0A1020")
    column = Image.new("RGBA", (1, big))
    for y in range(big):
        column.putpixel((0, y), mix(top, bottom, y / (big - 1)))
    ground = column.resize((big, big), Image.NEAREST)

    glow = Image.new("L", (big, big), 0)
    ImageDraw.Draw(glow).ellipse((big * 0.15, big * 0.15, big * 0.85, big * 0.85), fill=150)
    glow = glow.filter(ImageFilter.GaussianBlur(big * 0.12))
    blue = Image.new("RGBA", (big, big), rgba("#0B5BD3"))
    blue.putalpha(glow)
    ground = Image.alpha_composite(ground, blue)

    emblem = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    # The gap stays at least one output pixel wide, so the facets still read at 48 px.
    draw_emblem(ImageDraw.Draw(emblem), big / 2, big / 2, big * 0.31, max(k, int(big * 0.035)))
    ground = Image.alpha_composite(ground, emblem)

    # A thin accent line along the bottom edge, as under the product name.
    accent_top = big * 0.86
    ImageDraw.Draw(ground).rectangle((big * 0.36, accent_top, big * 0.64,
                                      accent_top + max(k, big * 0.018)), fill=rgba("#1FA8FF"))

    shape = Image.new("L", (big, big), 0)
    ImageDraw.Draw(shape).rounded_rectangle((0, 0, big - 1, big - 1), radius=int(big * 0.2),
                                            fill=255)
    ground.putalpha(shape)
    icon = ground.resize((size, size), Image.BOX)
    save_png(icon, os.path.join("icons", f"zentrivo-launcher-{size}.png"))


def make_icons():
    os.makedirs(os.path.join(RES, "icons"), exist_ok=True)
    for size in ICON_SIZES:
        make_icon(size)


def main():
    if not os.path.exists(BASE_FONT):
        sys.exit("missing " + BASE_FONT + " (apt-get install fonts-inter-variable)")
    os.makedirs(RES, exist_ok=True)
    make_font()
    make_background()
    make_close(rgba("#A6B8CF"), "close_normal.png")
    make_close(rgba("#1FA8FF"), "close_hover.png")
    make_title_logo()
    make_icons()
    print("artwork written to", RES)


if __name__ == "__main__":
    main()
