#!/usr/bin/python3
"""Writes an installer archive with Python's zipfile for the end-to-end tests, then
damages it the way a hostile or broken server's archive would be.

Usage: make_archive.py ARCHIVE SPEC_FILE

SPEC_FILE holds JSON (a file: an installer's bytes are too long for a command line):
  "entries":   [{"name": N, "hex": DATA or "zeros": COUNT, "mode": UNIX MODE (default
               0o100644), "system": 3 (Unix, default) or 0 (MS-DOS: FAT attributes, no Unix mode)}]
  "names":     {PLACEHOLDER: HEX}  bytes zipfile cannot write (a zero byte, code page
               437 without the UTF-8 flag) put in place of a placeholder of the same
               length, in the local header and the central directory alike
  "spoil_crc": NAME  the entry's CRC no longer matches its data, in both headers
  "cut":       FRACTION  only this share of the archive is kept
"""

import json
import sys
import zipfile

LOCAL = (b"PK\x03\x04", 30, 14)    # signature, offset of the name, offset of the CRC
CENTRAL = (b"PK\x01\x02", 46, 16)


def write(archive, entries):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for entry in entries:
            info = zipfile.ZipInfo(entry["name"])
            info.create_system = entry.get("system", 3)
            # A Windows tool records FAT attributes only (here "archive"); zipfile would put
            # Unix bits in place of none, and readers take those for a Unix writer's.
            info.external_attr = entry.get("mode", 0o100644) << 16 if info.create_system == 3 else 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            data = b"\0" * entry["zeros"] if "zeros" in entry else bytes.fromhex(entry.get("hex", ""))
            z.writestr(info, data)


def patch_name(data, placeholder, actual):
    if len(placeholder) != len(actual) or data.count(placeholder) != 2:
        sys.exit("make_archive: the placeholder %r must stand twice, as long as its bytes" % placeholder)
    return data.replace(placeholder, actual)


def spoil_crc(data, name):
    name = name.encode("utf-8")
    for signature, name_at, crc_at in (LOCAL, CENTRAL):
        at = data.find(signature)
        while at >= 0 and data[at + name_at:at + name_at + len(name)] != name:
            at = data.find(signature, at + 1)
        if at < 0:
            sys.exit("make_archive: no header of %r" % name)
        data[at + crc_at] ^= 0x5A


def main(archive, spec_file):
    with open(spec_file, encoding="utf-8") as f:
        spec = json.load(f)
    write(archive, spec["entries"])
    with open(archive, "rb") as f:
        data = bytearray(f.read())
    for placeholder, actual in spec.get("names", {}).items():
        data = bytearray(patch_name(bytes(data), placeholder.encode("utf-8"), bytes.fromhex(actual)))
    if "spoil_crc" in spec:
        spoil_crc(data, spec["spoil_crc"])
    if "cut" in spec:
        data = data[:int(len(data) * spec["cut"])]
    with open(archive, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
