#!/usr/bin/env python3
"""Packs a folder into a zip or a gzipped tar that depends only on the files'
names, contents and executable bits: entries sorted by name, every time the
same (SOURCE_DATE_EPOCH), owner root, modes 0755 or 0644.

make_archive.py zip|tar.gz FOLDER TOP OUTPUT
  FOLDER  the files to pack
  TOP     the name of the single folder they are put in inside the archive
"""
import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(relative path, full path, is folder), sorted by relative path."""
    found = []
    for dirpath, dirnames, filenames in os.walk(folder):
        for name in dirnames + filenames:
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, folder).replace(os.sep, "/")
            found.append((rel, full, os.path.isdir(full)))
    return sorted(found)


def mode_of(full, is_dir):
    if is_dir or os.stat(full).st_mode & stat.S_IXUSR:
        return 0o755
    return 0o644


def read(full):
    with open(full, "rb") as f:
        return f.read()


def make_zip(folder, top, output, epoch):
    # A zip stores local time from 1980 on, in two-second steps.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(output, "w") as z:
        for rel, full, is_dir in [(".", folder, True)] + entries(folder):
            name = top + "/" if rel == "." else top + "/" + rel + ("/" if is_dir else "")
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # the mode bits below are Unix ones
            info.external_attr = ((stat.S_IFDIR if is_dir else stat.S_IFREG) | mode_of(full, is_dir)) << 16
            if is_dir:
                info.external_attr |= 0x10  # the folder flag Windows reads
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, read(full), compresslevel=9)


def make_tgz(folder, top, output, epoch):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as t:
        for rel, full, is_dir in [(".", folder, True)] + entries(folder):
            info = tarfile.TarInfo(top if rel == "." else top + "/" + rel)
            info.mtime = epoch
            info.mode = mode_of(full, is_dir)
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if is_dir:
                info.type = tarfile.DIRTYPE
                t.addfile(info)
            else:
                data = read(full)
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))
    with open(output, "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=epoch, compresslevel=9) as g:
            g.write(raw.getvalue())


def main(argv):
    if len(argv) != 5 or argv[1] not in ("zip", "tar.gz"):
        sys.stderr.write(__doc__)
        return 2
    kind, folder, top, output = argv[1:]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    (make_zip if kind == "zip" else make_tgz)(folder, top, output, epoch)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
