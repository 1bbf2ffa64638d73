#!/usr/bin/env python3
"""Writes the known-good .cf8 file of every model into this folder.

Independent of the program on purpose: the factory images, the file header and
the CRC-8 are written out here from the device's published settings and file
layout, so the files can judge the program's reader and writer. Run once; with
--check it only compares the files already here.
"""

import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent

# Factory images, bytes from image offset 0.
EIGHT_LOOP = [8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 2, 15, 131, 4, 131, 4, 0, 0]
Q2 = [8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 1, 15, 1, 16, 131, 4, 0, 0]
TRANSMITTER = [8, 5, 45, 0, 1, 0, 0, 0, 0, 0]
# Bytes 0 to 21 as the 8-loop models, 64 expander loops "off" with event 222,
# then byte 150 zero and sixteen bytes 255.
ZC8 = EIGHT_LOOP[:22] + [0, 222] * 64 + [0] + [255] * 16

FACTORY_IMAGES = {
    "KV717ZC8": ZC8,
    "KV717ZH8": EIGHT_LOOP,
    "KV717Q8": EIGHT_LOOP,
    "KV717Q2": Q2,
    "KV717LD": TRANSMITTER,
    "KV717LM": TRANSMITTER,
}
IMAGE_SIZES = {"KV717ZC8": 167, "KV717ZH8": 23, "KV717Q8": 23, "KV717Q2": 23, "KV717LD": 10, "KV717LM": 10}


def crc8(data):
    """Reflected CRC-8, polynomial 0x1D (0xB8 reflected), initial value 0, no final XOR, bit by bit."""
    register = 0
    for byte in data:
        register ^= byte
        for _ in range(8):
            register = (register >> 1) ^ 0xB8 if register & 1 else register >> 1
    return register


def header(model_id, size):
    """Signature, family and model id fields of 32 characters each, 49 zero bytes, the image size."""
    signature = b"cf8 (Merovata Configuration Hex)"
    family = b"KV717".ljust(32, b" ")
    model = model_id.encode("ascii").ljust(32, b" ")
    result = signature + family + model + bytes(49) + bytes([size])
    assert len(signature) == 32 and len(result) == 146
    return result


def golden_file(model_id):
    image = bytes(FACTORY_IMAGES[model_id])
    assert len(image) == IMAGE_SIZES[model_id]
    frame = b"~D" + image
    return header(model_id, len(image)) + frame + bytes([crc8(frame)])


def check_known_values():
    """The CRC's check values and the two worked-example files."""
    assert crc8(b"123456789") == 0x56
    assert crc8(b"abc") == 0x87
    assert crc8(b"\x7e") == 0xFF
    assert crc8(b"") == 0
    assert [crc8([i]) for i in range(8)] == [0x00, 0x64, 0xC8, 0xAC, 0xE1, 0x85, 0x29, 0x4D]
    assert crc8([0x80]) == 0xB8

    ld = golden_file("KV717LD")
    assert len(ld) == 159
    assert ld[145] == 0x0A
    assert ld[146:] == bytes.fromhex("7E 44 08 05 2D 00 01 00 00 00 00 00 64")
    zh8 = golden_file("KV717ZH8")
    assert len(zh8) == 172
    assert zh8[145] == 0x17
    assert zh8[146:] == bytes.fromhex(
        "7E 44 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 55")
    assert len(golden_file("KV717ZC8")) == 316


def main():
    check_known_values()
    only_check = sys.argv[1:] == ["--check"]
    differing = []
    for model_id in FACTORY_IMAGES:
        path = HERE / f"{model_id}.cf8"
        contents = golden_file(model_id)
        if only_check:
            if not path.exists() or path.read_bytes() != contents:
                differing.append(path.name)
        else:
            path.write_bytes(contents)
    if differing:
        sys.exit("differ from the generator: " + ", ".join(differing))


if __name__ == "__main__":
    main()
