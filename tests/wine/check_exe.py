#!/usr/bin/env python3
"""Checks a built refontis.exe from its own bytes, without Wine: the machine it is built for, a
GUI program, imports from system DLLs only (a missing runtime DLL makes Windows refuse to start
it), loaded from System32 only (its load configuration's DependentLoadFlags) and the DLLs it
loads later as well (its call that restricts the search), and every
resource it must carry: the configuration, the patches (in its compressed payload, read with
Python's lzma, or raw) and the product codes byte for byte as the build made them, the manifest
for its architecture asking for administrator rights, dialogs,
strings, icon and version.

Usage: check_exe.py EXE i386|amd64 DATA_DIR   (DATA_DIR/resources.list: TYPE ID PATH a line, PATH
relative to DATA_DIR)
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from payload_oracle import unpack  # noqa: E402

MACHINES = {"i386": 0x14C, "amd64": 0x8664}
MANIFEST_ARCH = {"i386": "x86", "amd64": "amd64"}
SYSTEM_DLLS = {
    "kernel32.dll", "ntdll.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
    "comctl32.dll", "msvcrt.dll", "ole32.dll", "comdlg32.dll", "version.dll",
}
RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 6, 14, 16, 24
DIALOG_IDS = {100, 102, 129, 130, 131, 132, 133, 134, 170}


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise SystemExit("not an MZ executable")
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise SystemExit("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        self.pe32_plus = magic == 0x20B
        (self.subsystem,) = struct.unpack_from("<H", data, optional + 68)
        directories = optional + (112 if self.pe32_plus else 96)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            vsize, vaddr, rawsize, rawptr = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for vaddr, size, rawptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise SystemExit(f"RVA {rva:#x} lies in no section")

    def cstring(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def dependent_load_flags(self):
        """The load configuration's DependentLoadFlags, or None when the image has no load
        configuration entry or its structure is too short to hold the field."""
        rva, size = self.directories[10]
        if rva == 0:
            return None
        at = self.offset(rva)
        field = 78 if self.pe32_plus else 54
        (declared,) = struct.unpack_from("<I", self.data, at)
        if size < field + 2 or declared < field + 2:
            return None
        return struct.unpack_from("<H", self.data, at + field)[0]

    def imports(self):
        rva, size = self.directories[1]
        names, at = [], self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if descriptor == (0, 0, 0, 0, 0):
                return names
            names.append(self.cstring(descriptor[3]))
            at += 20

    def resources(self):
        """{(type, name): bytes} where type and name are ints or strings; first language only."""
        rva, _ = self.directories[2]
        if rva == 0:
            return {}
        base = self.offset(rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    (length,) = struct.unpack_from("<H", self.data, at)
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        found = {}
        for type_, type_dir in entries(0):
            for name, name_dir in entries(type_dir & 0x7FFFFFFF):
                _, leaf = next(entries(name_dir & 0x7FFFFFFF))
                data_rva, size, _, _ = struct.unpack_from("<IIII", self.data, base + leaf)
                at = self.offset(data_rva)
                found[(type_, name)] = self.data[at:at + size]
        return found


def main():
    exe, arch, data_dir = sys.argv[1:4]
    listing = os.path.join(data_dir, "resources.list")
    image = Image(open(exe, "rb").read())
    problems = []
    if image.machine != MACHINES[arch]:
        problems.append(f"built for machine {image.machine:#x}, not {arch}")
    if image.pe32_plus != (arch == "amd64"):
        problems.append("optional header of the wrong width")
    if image.subsystem != 2:
        problems.append(f"subsystem {image.subsystem}, not a GUI program (2)")
    imports = image.imports()
    foreign = [n for n in imports if n.lower() not in SYSTEM_DLLS]
    if foreign:
        problems.append(f"imports DLLs that Windows does not have: {', '.join(foreign)}")
    if not any(n.lower() == "kernel32.dll" for n in imports):
        problems.append("no import of KERNEL32.dll: the import table was not read")

    # Static imports from System32 only: a DLL planted beside the program is never loaded.
    flags = image.dependent_load_flags()
    if flags != 0x800:
        problems.append("the load configuration does not restrict the imports to System32 "
                        f"(DependentLoadFlags {flags if flags is None else hex(flags)})")

    # Names loaded later by name: the program restricts its own search to System32, through a
    # call it looks up by name (an import would keep a system without it from starting the
    # program). Its name is in the image only when the program makes that call.
    if b"SetDefaultDllDirectories\0" not in image.data:
        problems.append("the program never looks up SetDefaultDllDirectories: its DLL search is "
                        "not restricted")

    resources = image.resources()
    # The configuration and the patches travel in the compressed payload, unless made with --store.
    if ("PAYLOAD", 1) in resources:
        for type_, id_, data in unpack(resources[("PAYLOAD", 1)]):
            if (type_, id_) in resources:
                problems.append(f"resource {type_} {id_} is both raw and in the payload")
            resources[(type_, id_)] = data
    expected = 0
    for line in open(listing, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        type_, id_, path = line.split(None, 2)
        path = os.path.join(data_dir, path)
        expected += 1
        got = resources.get((type_, int(id_)))
        if got is None:
            problems.append(f"resource {type_} {id_} is missing")
        elif got != open(path, "rb").read():
            problems.append(f"resource {type_} {id_} differs from {path}")
    if expected == 0:
        problems.append(f"{listing} names no resource")
    manifest = resources.get((RT_MANIFEST, 1), b"").decode("utf-8", "replace")
    if 'level="requireAdministrator"' not in manifest:
        problems.append("the manifest does not ask for administrator rights")
    if f'processorArchitecture="{MANIFEST_ARCH[arch]}"' not in manifest:
        problems.append(f"the manifest is not for {MANIFEST_ARCH[arch]}")
    dialogs = {name for (t, name) in resources if t == RT_DIALOG}
    if not DIALOG_IDS <= dialogs:
        problems.append(f"dialogs missing: {sorted(DIALOG_IDS - dialogs)}")
    for kind, label in ((RT_STRING, "string table"), (RT_ICON, "icon"), (RT_VERSION, "version")):
        if not any(t == kind for (t, _) in resources):
            problems.append(f"no {label} resource")
    if (RT_GROUP_ICON, 128) not in resources:
        problems.append("no icon group 128")

    for problem in problems:
        print(f"FAIL {exe}: {problem}")
    if problems:
        return 1
    print(f"ok   {exe}: {arch} GUI program, imports {', '.join(sorted(imports))}; "
          f"{expected} embedded files equal their sources, manifest, dialogs, strings, icon, version, "
          "imports from System32 only, the DLL search restricted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
