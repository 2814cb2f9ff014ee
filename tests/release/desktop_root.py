#!/usr/bin/env python3
"""What a stock Linux desktop can load.

    desktop_root.py --bundle BUNDLE --renderer RENDERER --probe PROBE --cache FOLDER

A root folder holds only the libraries every desktop has: glibc, the C++ runtime, zlib, libpng,
FreeType, Fontconfig and the X client libraries, unpacked from this Debian's own packages, and no
JPEG or codec library. There the x86-64 module must load, list its three classes and unload
completely (three runs of three cycles of PROBE, the build's dod_load_probe), and the renderer
must render the render table to the committed hashes.

The root is kept in the cache folder (FOLDER: the build and the scripts say which, from
cmake/JuceTree.cmake) and made again when the package list changes. Needs root
(chroot in a mount namespace, scripts/enter-root.sh); exits 77, skipped, without it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import render_table

PACKAGES = [
    "libc6", "libgcc-s1", "libstdc++6",
    "zlib1g", "libpng16-16", "libfreetype6", "libbrotli1", "libfontconfig1", "libexpat1", "fontconfig-config",
    "libx11-6", "libx11-data", "libxcb1", "libxau6", "libxdmcp6", "libbsd0", "libmd0",
    "libxext6", "libxrender1", "libxrandr2", "libxinerama1", "libxcursor1", "libxfixes3",
]
REPOSITORY = Path(__file__).resolve().parents[2]
SKIPPED = 77


def make_root(root):
    marker = root / ".dod-packages"
    if marker.is_file() and marker.read_text() == " ".join(PACKAGES):
        return
    print(f"unpacking {len(PACKAGES)} Debian packages into {root}", flush=True)
    partial = root.with_name(root.name + ".partial")
    shutil.rmtree(partial, ignore_errors=True)
    debs = partial / "debs"
    debs.mkdir(parents=True)
    if subprocess.run(["apt-get", "download", *PACKAGES], cwd=debs, capture_output=True).returncode != 0:
        subprocess.run(["apt-get", "update", "-qq"], check=True)
        subprocess.run(["apt-get", "download", *PACKAGES], cwd=debs, check=True, capture_output=True)
    for deb in debs.glob("*.deb"):
        subprocess.run(["dpkg-deb", "-x", str(deb), str(partial)], check=True)
    shutil.rmtree(debs)
    for folder in ("proc", "dev", "sys", "tmp", "run", "etc"):
        (partial / folder).mkdir(exist_ok=True)
    jpeg = [str(p) for p in partial.rglob("libjpeg*")]
    if jpeg:
        sys.exit(f"a JPEG library came with the packages: {jpeg}")
    marker = partial / ".dod-packages"
    marker.write_text(" ".join(PACKAGES))
    shutil.rmtree(root, ignore_errors=True)
    partial.rename(root)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundle", required=True, type=Path)
    parser.add_argument("--renderer", required=True, type=Path)
    parser.add_argument("--probe", required=True, type=Path)
    parser.add_argument("--cache", required=True, type=Path)
    options = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: needs root (chroot in a mount namespace)")
        return SKIPPED
    modules = list((options.bundle / "Contents" / "x86_64-linux").glob("*.so"))
    if not modules:
        sys.exit(f"no x86-64 module in {options.bundle}")

    # A desktop root has no X server to offer; the probe and the renderer need none.
    for variable in ("DISPLAY", "XAUTHORITY"):
        os.environ.pop(variable, None)
    root = options.cache / "desktop-root"
    make_root(root)
    with tempfile.TemporaryDirectory(prefix="dod-desktop-root.") as folder:
        work = Path(folder)
        bundle = work / options.bundle.name
        shutil.copytree(options.bundle, bundle, symlinks=True)
        for program in (options.renderer, options.probe):
            shutil.copy2(program, work)
        # Inside the root the work folder has the same path as here.
        enter = ["bash", str(REPOSITORY / "scripts" / "enter-root.sh"), str(root), "--bind", str(work), str(work), "--"]
        module = bundle / "Contents" / "x86_64-linux" / modules[0].name

        print("the module: load, list the classes, unload (three runs of three cycles)", flush=True)
        for run in range(1, 4):
            if subprocess.run(enter + [str(work / options.probe.name), str(module), "3"]).returncode != 0:
                sys.exit(f"run {run}: the module did not load, list its classes or unload")

        print("the renderer: the render table, against the committed hashes", flush=True)
        return render_table.check(enter + [str(work / options.renderer.name)], bundle, render_table.GOLDEN, work)


if __name__ == "__main__":
    sys.exit(main())
