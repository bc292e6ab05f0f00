#!/usr/bin/env python3
"""Draws the built-in theme's plain artwork that no window drew for itself: tool and
status icons (PNG), the emoticons of the standard set (GIF) and the chat's margin icons.
Files already present are left as they are. Run it in this folder; the pictures are kept
in the repository."""
import hashlib
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "emoticons"))
import draw_emoticons as emo  # noqa: E402

MAIN_ICONS = """addbuddy addcontact arch_delete arch_mode arch_period_empty arch_period_pressed archive
arrow_big_down arrow_big_down_pressed arrow_big_up arrow_big_up_pressed arrow_small_down
arrow_small_down_pressed arrow_small_up arrow_small_up_pressed avatar block blockbuddy bold bold_pressed
chat chats chats_members chats_moderated close composesms copydesc cw_clear cw_clear_pressed cw_emoticons
cw_emoticons_pressed delbuddy editbuddy enter_sends enter_sends_pressed fr_accounts fr_already_have_account
fr_archive fr_contact_data fr_create_new_account fr_finished fr_import_old_settings fr_settings italic
italic_pressed mainwindowtopbg meta minus minus_disabled openemail padlock_closed picture plus plus_disabled
roster rosterborder search searchpubdir settings small_mail small_sms speaker splash splitter status
toolbuttonbg transfer underline underline_pressed veskico veskico_small video voice writing x xpressed""".split()

ROSTER_ICONS = """avail away blocked chat chatty dnd gadu_avail gadu_away gadu_chatty gadu_dnd gadu_invis
gadu_unavail group_closed group_expanded half invis phone unauthorized unavail unread xa xmpp_avail xmpp_away
xmpp_chatty xmpp_dnd xmpp_unavail xmpp_xa""".split()

EMOTICONS = """10tons angry biggrin blink blowakiss busted cant_talk computer cool cry damn doh evil geek happy
help hug hungry hurray irony joke joke2 killer kiss kiss2 lol no noidea ok pat phew phone pressure readthis
sad scared sex shy skull sleep smile smile2 smoke sostrong stop sucks wall wave what whip whistle wierd yell
yes""".split()

STATUS_COLOURS = {
    "avail": (60, 180, 75), "chatty": (30, 200, 120), "chat": (30, 200, 120), "away": (240, 170, 30),
    "xa": (200, 110, 20), "dnd": (210, 50, 50), "invis": (150, 150, 170), "unavail": (130, 130, 130),
    "half": (240, 200, 60), "blocked": (90, 90, 90), "unauthorized": (170, 120, 170),
}


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def colour_of(name):
    digest = hashlib.md5(name.encode()).digest()
    return (60 + digest[0] % 160, 60 + digest[1] % 160, 60 + digest[2] % 160)


def darker(c, f=0.7):
    return tuple(int(v * f) for v in c)


def icon(name):
    """A 16x16 picture whose shape tells its kind: arrows, plus and minus, discs for
    statuses, rounded squares for tools; pressed ones darker, disabled ones grey."""
    base = name.split("_pressed")[0].replace("_disabled", "")
    for prefix in ("gadu_", "xmpp_"):
        if base.startswith(prefix):
            base = base[len(prefix):]
    c = STATUS_COLOURS.get(base, colour_of(base))
    if name.endswith("_pressed") or name.endswith("pressed"):
        c = darker(c)
    if name.endswith("_disabled"):
        c = (170, 170, 170)
    ring = darker(c, 0.5)
    clear = (0, 0, 0, 0)

    def inside_disc(x, y, r):
        return (x + 0.5 - 8) ** 2 + (y + 0.5 - 8) ** 2 <= r * r

    def pixel(x, y):
        if "arrow" in name:
            up = "_up" in name
            row = y if up else 15 - y
            half = row // 2
            return (*c, 255) if 3 <= row <= 13 and abs(x - 7.5) <= half else clear
        if base in ("plus", "minus"):
            bar = 6 <= y <= 9 and 2 <= x <= 13
            if base == "plus":
                bar = bar or (6 <= x <= 9 and 2 <= y <= 13)
            return (*c, 255) if bar else clear
        if name.startswith(("gadu_", "xmpp_")) or base in STATUS_COLOURS:
            if inside_disc(x, y, 6.5):
                return (*c, 255)
            if inside_disc(x, y, 7.5):
                return (*ring, 255)
            return clear
        if base in ("x", "close"):
            return (*c, 255) if abs(x - y) <= 1 or abs(x + y - 15) <= 1 else clear
        if 1 <= x <= 14 and 1 <= y <= 14:
            edge = x in (1, 14) or y in (1, 14)
            return (*(ring if edge else c), 255)
        return clear

    return pixel


def write_png(path, name, size=(16, 16)):
    if os.path.exists(path):
        return
    if size != (16, 16):
        c = colour_of(name)
        png(path, size[0], size[1], lambda x, y: (*darker(c, 0.5 + 0.5 * y / size[1]), 255))
    else:
        png(path, 16, 16, icon(name))


def emoticon(name, index):
    if name == "smile" or os.path.exists(os.path.join("emoticons", name + ".gif")):
        return None
    img = emo.face([emo.FACE, emo.FACE, emo.ORANGE, emo.PINK, emo.LIGHT][index % 5])
    emo.eyes(img, [emo.BLACK, emo.NAVY, emo.DARK][index % 3], dy=index % 2)
    mouth = index % 4
    if mouth == 0:
        emo.smile(img)
    elif mouth == 1:
        emo.frown(img)
    elif mouth == 2:
        emo.disc(img, 10, 14, 1.8, emo.BLACK)
    else:
        emo.rect(img, 6, 13, 13, 13, emo.BLACK)
    # A mark of its own in the corner, so no two look alike.
    mark = [emo.RED, emo.BLUE, emo.GREEN, emo.VIOLET, emo.GREY, emo.WHITE][(index // 4) % 6]
    emo.disc(img, 16, 4, 1.5 + (index // 24), mark)
    return [img]


def main():
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    for name in MAIN_ICONS:
        size = (16, 16)
        if name == "splash":
            size = (320, 200)
        elif name in ("mainwindowtopbg", "toolbuttonbg", "rosterborder", "splitter"):
            size = (16, 16)
        write_png(os.path.join("main", "icons", name + ".png"), name, size)
    for name in ROSTER_ICONS:
        write_png(os.path.join("roster", "icons", name + ".png"), name)
    os.makedirs(os.path.join("chat", "icons"), exist_ok=True)
    for name in ("newline", "time"):
        write_png(os.path.join("chat", "icons", name + ".png"), name)
    for index, name in enumerate(EMOTICONS):
        path = os.path.join("emoticons", name + ".gif")
        frames = emoticon(name, index)
        if frames and not os.path.exists(path):
            emo.write_gif(path, frames)
    if not os.path.exists(os.path.join("emoticons", "smile2.gif")):
        emo.write_gif(os.path.join("emoticons", "smile2.gif"), emo.draw_smile()[:1])


if __name__ == "__main__":
    main()
