#!/usr/bin/env python3
"""What Windows shows about a program of the updater, read from its file.

    program_resources.py --program FILE.exe --version A.B.C.D --description TEXT --window 0|1

Checks that the version resource states the build's version (the fixed
numbers and the strings "FileVersion" and "ProductVersion" of the string table
040904E4), the maker, the product and the program's description; that the
program carries its icon; and that its application manifest names Windows 10
among the systems it is made for and asks for the common controls 6, and for
a program that shows windows (--window 1) per-monitor DPI awareness, which a
console program (--window 0) does not ask for. Exits 0 when all holds; prints what differs otherwise.
"""
import argparse
import sys
import xml.etree.ElementTree as ElementTree

import pefile

WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def version_strings(pe):
    """The entries of the string table 040904E4, as text."""
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            if getattr(entry, "Key", b"") != b"StringFileInfo":
                continue
            for table in entry.StringTable:
                if table.LangID.upper() == b"040904E4":
                    return {key.decode(): value.decode() for key, value in table.entries.items()}
    raise Failure("no string table 040904E4 in the version resource")


def resources(pe, kind):
    """The data of each resource of `kind`, by its id."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != kind:
            continue
        for name_entry in type_entry.directory.entries:
            for language in name_entry.directory.entries:
                at = language.data.struct
                found[name_entry.id] = pe.get_data(at.OffsetToData, at.Size)
    return found


def check_program(args):
    pe = pefile.PE(args.program)
    numbers = [int(n) for n in args.version.split(".")]
    check(len(numbers) == 4, "the build's version %s is not four numbers" % args.version)

    fixed = pe.VS_FIXEDFILEINFO[0]
    for name, high, low in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                            ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        stated = [high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF]
        check(stated == numbers, "the fixed %s version is %s, the build's %s" % (name, stated, numbers))
    strings = version_strings(pe)
    expected = {
        "FileVersion": args.version,
        "ProductVersion": args.version,
        "CompanyName": "Orvalis Devices, Inc",
        "ProductName": "OrvaBSL Firmware Updater",
        "FileDescription": args.description,
    }
    for key, value in expected.items():
        check(strings.get(key) == value, "%s is %r, expected %r" % (key, strings.get(key), value))

    check(resources(pe, RT_GROUP_ICON), "no icon")
    # The small images are bitmaps, whose header gives the width.
    sizes = sorted(int.from_bytes(data[4:8], "little") for data in resources(pe, RT_ICON).values()
                   if data[:4] != b"\x89PNG")
    check(16 in sizes and 32 in sizes and 48 in sizes, "the icon's small images are %s" % sizes)

    manifests = resources(pe, RT_MANIFEST)
    check(list(manifests) == [1], "manifests by id: %s, expected the program's (1)" % list(manifests))
    manifest = ElementTree.fromstring(manifests[1])
    systems = [e.get("Id") for e in manifest.iter() if e.tag.endswith("}supportedOS")]
    check(WINDOWS_10 in systems, "the manifest names no Windows 10 among %s" % systems)
    controls = [e.get("version") for e in manifest.iter()
                if e.tag.endswith("}assemblyIdentity") and e.get("name") == "Microsoft.Windows.Common-Controls"]
    check(controls == ["6.0.0.0"], "common controls asked for: %s" % controls)
    awareness = [e.text for e in manifest.iter() if e.tag.endswith("}dpiAwareness")]
    if args.window:
        check(awareness and awareness[0].startswith("PerMonitorV2"), "DPI awareness: %s" % awareness)
    else:
        check(not awareness, "a console program asks for DPI awareness %s" % awareness)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--description", required=True)
    parser.add_argument("--window", type=int, choices=(0, 1), required=True)
    args = parser.parse_args()
    try:
        check_program(args)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    print("passed: the resources of", args.program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
