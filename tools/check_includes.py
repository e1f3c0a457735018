#!/usr/bin/env python3
"""Fails when an include goes against the direction of the layers.

platform/ knows nothing of the program or its libraries; dblib, addon and quotes build on platform
only; an app folder includes only itself and the folders before it in FOLDERS. Run from anywhere:
    python3 tools/check_includes.py [source root]
"""
import pathlib
import re
import sys

# The program's folders, lowest first. A folder may include itself and those before it.
FOLDERS = ["common", "shell", "trade_entry", "trade_view", "results", "closing", "cash", "setup",
           "options", "reports", "journal", "maintenance"]
# The libraries beside the program: what each may include besides platform/.
LIBRARIES = {"dblib": set(), "addon": set(), "quotes": set()}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def top(path):
    return path.split("/", 1)[0]


def check(root):
    faults = []
    app_folders = {f: i for i, f in enumerate(FOLDERS)}
    for file in sorted(root.rglob("*")):
        if file.suffix not in SOURCES or "build" in file.relative_to(root).parts[:1]:
            continue
        rel = file.relative_to(root).as_posix()
        parts = rel.split("/")
        for target in INCLUDE.findall(file.read_text(errors="replace")):
            head = top(target)
            if parts[0] == "platform":
                # platform sources include as "db/...", "ui/..."; never the program or its libraries.
                if head in app_folders or head in LIBRARIES or head == "app":
                    faults.append(f"{rel}: platform includes \"{target}\"")
            elif parts[0] in LIBRARIES:
                if head in app_folders or head == "app" or (head in LIBRARIES and head != parts[0]
                                                            and head not in LIBRARIES[parts[0]]):
                    faults.append(f"{rel}: {parts[0]} includes \"{target}\"")
            elif parts[0] == "app" and len(parts) > 2 and parts[1] in app_folders:
                own = app_folders[parts[1]]
                if head in app_folders and app_folders[head] > own:
                    faults.append(f"{rel}: {parts[1]} includes the later folder \"{target}\"")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the direction of the layers (see HACKING.md)")
        return 1
    print("includes follow the direction of the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
