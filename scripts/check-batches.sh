#!/usr/bin/env bash
# Names the files of one folder that define the same name at file level (in an unnamed namespace,
# static, or a fixture class), where neither is listed in DRAVIN8_COMPILED_ALONE
# (cmake/Dravin8Unity.cmake). Any two files of a folder may share a batch once a file is added
# or removed there, so every such pair is a build error waiting for the next new file: list one
# of the two as compiled alone, or share the name through a header. It reads the sources line by
# line, so it is a guide, not a proof: the compiler has the last word. Exits 1 when it finds one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

python3 - "$root" <<'PYTHON'
import collections, os, re, sys

root = sys.argv[1]
unity = open(os.path.join(root, "cmake/Dravin8Unity.cmake")).read()
alone_list = re.search(r"set\(DRAVIN8_COMPILED_ALONE(.*?)\)", unity, re.S).group(1)
alone = set(alone_list.split())

# Declarations that start in the first column: the sources keep their file-level helpers there.
type_name = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:class|struct|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)\b(?!\s*;)")
value_or_function = re.compile(
    r"^(?!return|using|namespace|typedef|case|default|public|private|protected|TEST|INSTANTIATE)"
    r"(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]([A-Za-z_]\w*)\s*(\(|=|\{|\[|;)")

def file_level_names(path):
    names = {}
    for line in open(path, errors="replace"):
        if not line or line[0] in " \t}#/\n":
            continue
        head = line.split("(")[0].split("=")[0]
        if "::" in head and not line.startswith(("const ", "constexpr ", "static ")):
            continue  # a member defined out of its class
        match = type_name.match(line)
        if match:
            names[match.group(1)] = "type"
            continue
        match = value_or_function.match(line)
        if match and match.group(1) not in ("main", "operator"):
            # Functions of one name may overload; their parameters tell.
            parameters = line[match.end():].split(")")[0]
            names[match.group(1)] = " ".join(parameters.split()) if match.group(2) == "(" else "value"
    return names

folders = collections.defaultdict(list)
for directory, subdirectories, files in os.walk(root):
    relative_directory = os.path.relpath(directory, root)
    top = relative_directory.split(os.sep)[0]
    if relative_directory != "." and top.startswith((".", "build")) or top in ("bench", "fuzz", "docs") or relative_directory.startswith(("tests/plugins", "resources/tools")):
        subdirectories[:] = []
        continue
    for name in files:
        relative = os.path.normpath(os.path.join(relative_directory, name))
        if name.endswith(".cpp") and relative not in alone:
            folders[os.path.dirname(relative)].append(relative)

found = 0
for folder, files in sorted(folders.items()):
    seen = collections.defaultdict(list)
    for relative in sorted(files):
        for name, kind in file_level_names(os.path.join(root, relative)).items():
            seen[name].append((relative, kind))
    for name, places in sorted(seen.items()):
        if len(places) < 2:
            continue
        kinds = [kind for _, kind in places]
        if "type" not in kinds and "value" not in kinds and len(set(kinds)) == len(kinds):
            continue  # overloads with distinct parameters
        found += 1
        print(f"{folder}: '{name}' in " + ", ".join(relative for relative, _ in places))

sys.exit(1 if found else 0)
PYTHON
