#!/usr/bin/env python3
"""Generates the synthetic HandRead 1.38 firmware image as a TI-Text file.

The image is not a working program: it is a deterministic stand-in with the
shape of a real one, made so that the updater's built-in image has the figures
the application relies on:

* image text (the loader's compact form: "@" + five address digits per
  section, four hex digits per 16-bit word) of exactly 119562 characters,
* character sum of that text exactly 6545597,
* every program section inside main flash (0x1100-0xF9FF), none in the
  information flash or the loader's reserved area,
* the firmware version marker "ORVA-FW HR 1.38" plus a NUL byte at the end
  of the highest-addressed section, which the instrument reports after its
  restart,
* 16 interrupt vectors, the reset vector at the start of the code and
  unused vectors 0xFFFF.

Usage: make_hr_image.py OUTPUT.txt
"""

import random
import sys

MAIN_FLASH_START = 0x1100
MAIN_FLASH_END = 0xF9FF          # last byte of main flash
IMAGE_TEXT_LENGTH = 119562
IMAGE_TEXT_SUM = 6545597
SECTION_COUNT = 53               # odd: 6 * count must leave a multiple of 4
MARKER = b"ORVA-FW HR 1.38\x00"
SEED = 138


def hex_char_sum(byte):
    """Sum of the character codes of the two upper-case hex digits of a byte."""
    return sum(ord(c) for c in "%02X" % byte)


def image_text(sections):
    """The loader's image text for a list of (address, bytes) sections."""
    parts = []
    for address, data in sections:
        parts.append("@%05X" % address)
        for i in range(0, len(data), 2):
            parts.append("%02X%02X" % (data[i + 1], data[i]))
    return "".join(parts)


def code_bytes(rng, count):
    """Instruction-like little-endian words: moves, pushes, calls, jumps."""
    opcodes = [0x403F, 0x4031, 0x40B2, 0x4E0F, 0x12B0, 0x120A, 0x413A,
               0x3C00, 0x2000, 0x2400, 0x930F, 0x9382, 0x5031, 0x8031,
               0x4130, 0x1300, 0xB3D2, 0xC3D2, 0xD3D2, 0x4303, 0x43C2]
    out = bytearray()
    while len(out) < count:
        word = rng.choice(opcodes)
        if word in (0x3C00, 0x2000, 0x2400):
            word |= rng.randrange(0, 0x400)        # jump offset
        out += word.to_bytes(2, "little")
        if rng.random() < 0.45:                    # an operand word
            operand = rng.choice([rng.randrange(0x0200, 0x0A00),
                                  rng.randrange(MAIN_FLASH_START, MAIN_FLASH_END),
                                  rng.randrange(0, 0x100)])
            out += (operand & 0xFFFE).to_bytes(2, "little")
    return out[:count]


def string_bytes(rng, count):
    """The firmware's display and command texts, NUL-separated."""
    texts = ["HandRead", "Battery Low", "Reading...", "Saving", "Menu",
             "Probe", "Soil", "Calibrate", "get -ver", "set -sn", "post",
             "Code Good!", "ERROR", "OK", "boot", "Units", "Clock", "Erase"]
    out = bytearray()
    while len(out) < count:
        out += rng.choice(texts).encode("ascii") + b"\x00"
    return out[:count]


def layout(rng):
    """Section addresses and sizes: all sections even-sized, small gaps,
    the last one ending on the last byte of main flash."""
    total = (IMAGE_TEXT_LENGTH - 6 * SECTION_COUNT) // 2
    slack = (MAIN_FLASH_END + 1 - MAIN_FLASH_START) - total
    assert slack >= 0 and slack % 2 == 0
    gaps = [0] * (SECTION_COUNT - 1)
    for _ in range(slack // 2):
        gaps[rng.randrange(len(gaps))] += 2
    cuts = sorted(rng.sample(range(1, total // 2), SECTION_COUNT - 1))
    sizes = [2 * (b - a) for a, b in zip([0] + cuts, cuts + [total // 2])]
    sections = []
    address = MAIN_FLASH_START
    for i, size in enumerate(sizes):
        sections.append((address, size))
        address += size + (gaps[i] if i < len(gaps) else 0)
    assert address == MAIN_FLASH_END + 1
    return sections


def build():
    rng = random.Random(SEED)
    sections = []
    for index, (address, size) in enumerate(layout(rng)):
        if index % 7 == 5:
            data = string_bytes(rng, size)
        elif index % 7 == 3:
            data = bytes(rng.randrange(256) for _ in range(size))
        else:
            data = code_bytes(rng, size)
        sections.append([address, bytearray(data)])

    # Version marker at the end of the highest section.
    last = sections[-1][1]
    last[-len(MARKER):] = MARKER

    # Tune the constant tables (calibration curves in the real firmware)
    # until the image text has the required character sum.
    delta = IMAGE_TEXT_SUM - sum(ord(c) for c in image_text(sections))
    tables = [data for index, (_, data) in enumerate(sections) if index % 7 == 3]
    for table in tables:
        for i in range(len(table)):
            if delta == 0:
                break
            current = hex_char_sum(table[i])
            wanted = max(96, min(140, current + delta))
            for value in range(256):
                if hex_char_sum(value) == wanted:
                    delta -= wanted - current
                    table[i] = value
                    break
    text = image_text(sections)
    assert len(text) == IMAGE_TEXT_LENGTH, len(text)
    assert sum(ord(c) for c in text) == IMAGE_TEXT_SUM, "sum not reachable"

    # Interrupt vectors 0xFFE0..0xFFFE: reset at the start of the code, a
    # few handlers at section starts, the rest unused.
    vectors = [0xFFFF] * 16
    vectors[15] = sections[0][0]
    for vector, section in ((2, 3), (3, 4), (5, 9), (6, 10), (9, 12), (10, 14)):
        vectors[vector] = sections[section][0]
    return sections, vectors


def ti_text(sections, vectors):
    lines = []
    vector_bytes = b"".join(v.to_bytes(2, "little") for v in vectors)
    for address, data in sections + [(0xFFE0, vector_bytes)]:
        lines.append("@%04X" % address)
        for i in range(0, len(data), 16):
            lines.append(" ".join("%02X" % b for b in data[i:i + 16]))
    lines.append("q")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sections, vectors = build()
    with open(sys.argv[1], "w", newline="\n") as out:
        out.write(ti_text(sections, vectors))


if __name__ == "__main__":
    main()
