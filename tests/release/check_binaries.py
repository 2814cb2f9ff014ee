#!/usr/bin/env python3
"""What a Linux desktop asks of the shipped binaries, read with binutils (readelf, objdump).

    check_binaries.py --module SO --renderer EXE [--baseline] [--objdump OBJDUMP] [--readelf READELF]
                      [--without-fixes NAME...]

Checks, each a test of its own:
  - every binary needs only libraries that every desktop has (no codec library);
  - no binary needs a JPEG library, whose soname differs between distributions (the framework's
    fix image-jpeg-optional; --without-fixes names the fixes the framework lacks, whose tests are
    then skipped);
  - the module exports its three entry points and nothing else, and no GNU-unique symbol (one of
    those keeps the module loaded for good once the host lets it go);
  - with --baseline: no binary asks for a C or C++ library newer than the oldest we support;
  - an aarch64 module has no fused multiply-add (the chorus output is defined without one).
"""
import argparse
import re
import subprocess
import sys
import unittest

# Sonames, by the package every desktop has them from.
DESKTOP_LIBRARIES = {
    # glibc
    "libc.so.6", "libm.so.6", "libmvec.so.1", "libdl.so.2", "libpthread.so.0", "librt.so.1",
    "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1",
    # the compiler's runtimes
    "libstdc++.so.6", "libgcc_s.so.1",
    # zlib, libpng, FreeType, Fontconfig
    "libz.so.1", "libpng16.so.16", "libfreetype.so.6", "libfontconfig.so.1",
}
ENTRY_POINTS = {"GetPluginFactory", "ModuleEntry", "ModuleExit"}
# The oldest distribution we support is Debian 11 (glibc 2.31, GCC 10's C++ library).
BASELINE = {"GLIBC": "2.31", "GLIBCXX": "3.4.28", "CXXABI": "1.3.12"}

options = None


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def needed(path):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(options.readelf, "-d", "-W", path))


def dynamic_symbols(path):
    """(name, binding, defined) for each entry of the dynamic symbol table."""
    symbols = []
    for line in run(options.readelf, "--dyn-syms", "-W", path).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[0].rstrip(":").isdigit():
            name = fields[7].split("@")[0]
            if name:
                symbols.append((name, fields[4], fields[6] != "UND"))
    return symbols


def version_key(text):
    return [int(part) for part in text.split(".")]


def newest_versions(path):
    """The newest version a binary asks for under each prefix of BASELINE."""
    newest = {}
    for prefix, version in re.findall(r"Name: ([A-Z]+)_([0-9.]+)", run(options.readelf, "-V", "-W", path)):
        if prefix in BASELINE and version_key(version) > version_key(newest.get(prefix, "0")):
            newest[prefix] = version
    return newest


def is_jpeg(soname):
    return soname.startswith("libjpeg.so.")


def is_aarch64(path):
    return "AArch64" in run(options.readelf, "-h", path)


class ShippedBinaries(unittest.TestCase):
    def binaries(self):
        return [options.module, options.renderer]

    def test_need_only_what_every_desktop_has(self):
        for path in self.binaries():
            with self.subTest(binary=path):
                foreign = sorted(name for name in set(needed(path)) - DESKTOP_LIBRARIES if not is_jpeg(name))
                self.assertEqual(foreign, [], "needs libraries a stock desktop may not have")

    def test_need_no_jpeg_library(self):
        if "image-jpeg-optional" in options.without_fixes:
            self.skipTest("the framework lacks the fix image-jpeg-optional")
        for path in self.binaries():
            with self.subTest(binary=path):
                jpeg = sorted(name for name in needed(path) if is_jpeg(name))
                self.assertEqual(jpeg, [], "needs a JPEG library: .so.62 on Debian, .so.8 on Ubuntu and Arch")

    def test_module_exports_its_entry_points_only(self):
        symbols = dynamic_symbols(options.module)
        exported = sorted(name for name, binding, defined in symbols if defined and binding != "LOCAL")
        self.assertEqual(exported, sorted(ENTRY_POINTS))
        unique = sorted(name for name, binding, _ in symbols if binding == "UNIQUE")
        self.assertEqual(unique, [], "GNU-unique symbols keep the module loaded after dlclose")

    def test_ask_for_no_library_newer_than_the_baseline(self):
        if not options.baseline:
            self.skipTest("not built on the release baseline")
        for path in self.binaries():
            for prefix, version in newest_versions(path).items():
                with self.subTest(binary=path, prefix=prefix):
                    self.assertLessEqual(version_key(version), version_key(BASELINE[prefix]),
                                         f"{prefix}_{version} is newer than {BASELINE[prefix]}")

    def test_aarch64_module_has_no_fused_multiply_add(self):
        if not is_aarch64(options.module):
            self.skipTest("not an aarch64 module")
        disassembly = run(options.objdump, "-d", options.module)
        fused = re.findall(r"^.*\tf(?:n?madd|n?msub|mla|mls)\s.*$", disassembly, re.MULTILINE)
        self.assertEqual(fused[:5], [], "fused multiply-add instructions in the module")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--module", required=True)
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--baseline", action="store_true", help="also check symbol versions against Debian 11's")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--objdump", default="objdump", help="one that reads the module's processor")
    parser.add_argument("--without-fixes", nargs="*", default=[], metavar="NAME",
                        help="fixes to the framework (patches/juce/) that the build's JUCE lacks")
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)
