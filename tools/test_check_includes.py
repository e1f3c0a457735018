#!/usr/bin/env python3
"""The include check passes on the tree and fails on each kind of include against the direction."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "check_includes.py"
ROOT = CHECK.parent.parent


def run(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


def planted(path, include):
    with tempfile.TemporaryDirectory() as d:
        file = pathlib.Path(d) / path
        file.parent.mkdir(parents=True)
        file.write_text(f'#include "{include}"\n')
        return run(d).returncode


failures = []
if run(ROOT).returncode != 0:
    failures.append("the tree itself: " + run(ROOT).stdout)
cases = [("platform/db/x.cpp", "common/Globals.h", 1), ("platform/ui/x.cpp", "dblib/schema/x.h", 1),
         ("app/common/x.cpp", "shell/mdiMain.h", 1), ("app/trade_entry/x.cpp", "trade_view/frmViewTrade.h", 1),
         ("dblib/schema/x.cpp", "trade_entry/frmTrade.h", 1), ("app/trade_entry/x.cpp", "common/Globals.h", 0),
         ("app/shell/x.cpp", "shell/mdiMain.h", 0), ("app/shell/x.cpp", "db/Connection.h", 0)]
for path, include, expected in cases:
    if planted(path, include) != expected:
        failures.append(f"{path} including {include}: expected exit {expected}")
for f in failures:
    print(f)
print(f"{len(cases) + 1 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
