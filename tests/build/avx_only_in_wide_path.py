#!/usr/bin/env python3
"""Fails when code outside the bass engine's wide path carries AVX.

processor/VexolundBassEngineWide.cpp is the only source built with -mavx2, and
the processor runs its code only after checking that the CPU has AVX2. Every
other function of the app must run on any x86-64. The hazard is a function
that both the wide object and another object define as a weak (inline or
template) symbol: the linker keeps one copy for all callers, and if it keeps
the wide object's, the per-frame path, JUCE and the rest call AVX2 code.

Two checks, both by disassembly:
- the app: no function outside the wide path's own holds a VEX- or EVEX-encoded
  instruction;
- the wide object: none of its weak functions that other objects may define
  too holds one. The linker's choice of copy depends on link order, so this
  catches the hazard even when the app happened to keep a safe copy.

The wide path's own functions, found in the app's symbol table:
- the local ones from VexolundBassEngineWide.cpp (its anonymous namespace):
  the linker lists a file's local symbols after a FILE symbol naming it, so
  they are told apart from same-named locals of other files;
- the strong global ones that the wide object defines (runWideLanes): no
  other object can define the same name without a duplicate-symbol error;
- anything whose name involves the helpers' per-instruction-set namespace
  (VexolundSimd.h): the AVX2 build's copies live in vexolund_simd_avx2, a name
  that no object built without AVX2 uses, so those weak copies cannot be
  shared with the SSE2 ones.
Nothing else is allowed: JUCE, the libstdc++ templates instantiated in the app
and the C runtime's start files carry no AVX (glibc's run-time selected AVX
routines stay in the shared libc and are not part of this binary).

Usage: avx_only_in_wide_path.py APP WIDE_OBJECT
"""

import os
import re
import subprocess
import sys

WIDE_SOURCE = "VexolundBassEngineWide.cpp"
# vexolund_simd_avx2, as it appears in mangled names.
AVX2_NAMESPACE = "18vexolund_simd_avx2"

# The lines of objdump's output that matter: a function's header (address,
# name) and an instruction (raw bytes, decoded text) whose first opcode byte,
# after segment or address-size prefixes (the only ones VEX may follow), is
# c4 or c5 (in 64-bit mode always a VEX prefix) or 62 (always EVEX). That
# covers every AVX form, the v-prefixed SSE forms (vmovaps, vxorps, vpxor,
# vzeroupper...) and the VEX-encoded integer ones (andn, shlx...), which a
# test of mnemonics or register names would miss. The app's disassembly is a
# million lines: grep picks these out while objdump writes them.
HEADER = r"^([0-9a-f]+) <(.+)>:$"
VEX = "^ *[0-9a-f]+:\t((26|2e|36|3e|64|65|67) )*(c4|c5|62) [^\t]*\t(.*)$"  # real tabs, for grep


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def demangle(names):
    return run("c++filt", *names).splitlines() if names else []


def vex_functions(path):
    """{(address, name): first VEX-encoded instruction} over path's code, and
    the number of functions disassembled."""
    objdump = subprocess.Popen(("objdump", "-d", "--insn-width=15", path), stdout=subprocess.PIPE)
    lines = subprocess.run(
        ("grep", "-E", "%s|%s" % (HEADER, VEX)),
        stdin=objdump.stdout,
        stdout=subprocess.PIPE,
        text=True,
        env=dict(os.environ, LC_ALL="C"),  # a third of the time of a UTF-8 locale
    ).stdout
    objdump.stdout.close()
    if objdump.wait() != 0:
        sys.exit("FAIL: objdump could not read %s" % path)

    header, vex = re.compile(HEADER), re.compile(VEX)
    found = {}
    current = None
    count = 0
    for line in lines.splitlines():
        match = header.match(line)
        if match:
            current = (int(match.group(1), 16), match.group(2))
            count += 1
        elif current is not None and current not in found:
            found[current] = vex.match(line).group(4).strip()
    return found, count


def wide_object_symbols(wide_object):
    """The wide object's strong global and its weak function symbols."""
    strong, weak = set(), set()
    for line in run("nm", "--defined-only", wide_object).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] == "T":
            strong.add(fields[2])
        elif len(fields) == 3 and fields[1] == "W":
            weak.add(fields[2])
    return strong, weak


def own_addresses(app, strong_names):
    """Addresses of the wide path's own functions in the app."""
    own = set()
    in_wide_file = False
    saw_wide_file = False
    for line in run("readelf", "-sW", app).splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].endswith(":"):
            continue
        kind, binding, name = fields[3], fields[4], fields[7]
        if kind == "FILE":
            in_wide_file = name == WIDE_SOURCE
            saw_wide_file = saw_wide_file or in_wide_file
            continue
        if kind != "FUNC" or fields[6] == "UND":
            continue
        local_to_wide = binding == "LOCAL" and in_wide_file
        if local_to_wide or (binding != "LOCAL" and name in strong_names) or AVX2_NAMESPACE in name:
            own.add(int(fields[1], 16))
    if not saw_wide_file:
        sys.exit("FAIL: no symbols of %s in %s: cannot tell the wide path's functions apart" % (WIDE_SOURCE, app))
    return own


def report(title, entries):
    print(title)
    names = demangle([name for name, _ in entries])
    for (name, instruction), readable in zip(entries, names):
        print("  %s\n    (%s)\n    first: %s" % (readable, name, instruction))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    app, wide_object = sys.argv[1], sys.argv[2]

    strong, weak = wide_object_symbols(wide_object)
    own = own_addresses(app, strong)

    in_app, functions = vex_functions(app)
    outside = sorted((name, insn) for (address, name), insn in in_app.items() if address not in own)
    if not any(address in own for address, _ in in_app):
        sys.exit("FAIL: no AVX instruction found in the wide path itself: the check does not see its code")

    shared = sorted(
        (name, insn)
        for (_, name), insn in vex_functions(wide_object)[0].items()
        if name in weak and AVX2_NAMESPACE not in name
    )

    if outside:
        report("FAIL: functions outside the wide path hold AVX instructions:", outside)
    if shared:
        report(
            "FAIL: the wide object defines weak AVX2 copies of functions that other objects share "
            "(the linker may keep them for every caller):",
            shared,
        )
    if outside or shared:
        return 1

    print(
        "AVX only in the wide path: %d of its functions hold AVX, none of the other %d functions of %s"
        % (len(in_app), functions - len(in_app), os.path.basename(app))
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
