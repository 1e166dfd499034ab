#!/usr/bin/env python3
"""Holds every folder of the tree to the layer order of the README's folder map.

A unit is a folder with a CMakeLists.txt (a layer such as skin/, or a room such as
platform/ui/ or metronome/engine/); a source file belongs to the nearest such folder above it.
For every #include of a file of another unit:
  - the included unit must come at or before the including one in the folder map, and
  - if the included unit builds libraries, the target that builds the including file (for a
    header, any target of its unit) must link one of them, directly or through the libraries
    it links (a folder of headers only, such as tests/support/, is held to the order alone).
Every library a unit links must itself come at or before it in the map. A header named *_impl.h
is private to its unit: only the unit itself, the tests, benchmarks and fuzz targets include it.
Usage: check_layers.py [repository]   (default: the repository this script is in)
"""
import os
import re
import sys

SOURCES = (".h", ".cpp", ".inc")
SKIP = {".git", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.M)
# Interfaces that the layers above implement, named *_impl.h all the same.
NOT_PRIVATE = {"skin/menu_manager_impl.h"}
ROW = re.compile(r"^\| `([^`]+/)`(?:, `[^`]+/`)* \|", re.M)


def fail(msg):
    print(f"check_layers: {msg}", file=sys.stderr)
    sys.exit(2)


def folder_map(repo):
    """The folders of the README's folder map, in order, each ending in '/'."""
    try:
        with open(os.path.join(repo, "README.md"), encoding="utf-8") as f:
            text = f.read()
    except OSError:
        fail(f"no README.md in {repo}")
    start = text.find("## Folder map")
    if start < 0:
        fail("README.md has no '## Folder map'")
    end = text.find("\n## ", start + 1)
    order = ROW.findall(text[start : end if end > 0 else len(text)])
    if not order:
        fail("the folder map lists no folders")
    return order


def cmake_words(path):
    """The words of a CMakeLists.txt, comments dropped."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    return re.findall(r"[A-Za-z0-9_:.${}-]+", text)


def cmake_libraries(path):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    return re.findall(r"\badd_library\s*\(\s*([A-Za-z0-9_]+)", text)


def cmake_links(path):
    """Each target of a CMakeLists.txt with the words its target_link_libraries(...) name."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    links = {}
    for body in re.findall(r"\b(?:target_link_libraries|metronome_test|metronome_fuzz)\s*\(([^)]*)\)", text):
        words = body.split()
        if words:
            links.setdefault(words[0], set()).update(words[1:])
    return links


def cmake_sources(path):
    """Each target of a CMakeLists.txt with the .cpp files it builds (relative to its folder)."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    sources = {}
    for kind, body in re.findall(r"\b(add_library|add_executable|metronome_test|metronome_fuzz)\s*\(([^)]*)\)", text):
        words = body.split()
        if not words or "$" in words[0]:
            continue
        files = [w for w in words[1:] if w.endswith(".cpp") and "$" not in w]
        if kind == "metronome_fuzz":
            files = [words[0] + ".cpp"]
        sources.setdefault(words[0], []).extend(files)
    return sources


def cmake_builds(path):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    return re.search(r"\b(add_library|add_executable|metronome_test|metronome_fuzz)\s*\(\s*\w", text) is not None


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    order = folder_map(repo)

    units = {}  # unit folder ("skin/", "platform/ui/") -> libraries it builds
    files = {}  # source path -> its unit
    for root, dirs, names in os.walk(repo):
        if "CMakeCache.txt" in names:  # a build folder (build-asan/, ...)
            dirs[:] = []
            continue
        dirs[:] = sorted(d for d in dirs if d not in SKIP and not d.startswith("."))
        rel = os.path.relpath(root, repo)
        rel = "" if rel == "." else rel + "/"
        if rel and "CMakeLists.txt" in names:
            units[rel] = cmake_libraries(os.path.join(root, "CMakeLists.txt"))
        for n in names:
            if n.endswith(SOURCES):
                files[rel + n] = None
    for path in files:
        files[path] = max((u for u in units if path.startswith(u)), key=len, default=None)

    def rank(folder):
        best = max((o for o in order if folder.startswith(o)), key=len, default=None)
        return None if best is None else order.index(best)

    library_unit = {lib: u for u, libs in units.items() for lib in libs}
    unit_links = {u: cmake_links(os.path.join(repo, u, "CMakeLists.txt")) for u in units}
    lib_links = {}
    for per_target in unit_links.values():
        for target, words in per_target.items():
            lib_links.setdefault(target, set()).update(words)

    def reachable(unit, targets=None):
        """The libraries a unit's targets (or the given ones of them) link, directly or through
        the libraries they link."""
        if targets is None:
            targets = list(unit_links[unit]) + units[unit]
        todo = list(targets)
        seen = set()
        while todo:
            lib = todo.pop()
            if lib not in seen:
                seen.add(lib)
                todo.extend(lib_links.get(lib, ()))
        return seen

    failed = []
    for unit in sorted(units):
        if rank(unit) is None:
            failed.append(f"{unit} is not in the README's folder map")
    for unit in sorted(u for u in units if rank(u) is not None):
        links = set().union(*unit_links[unit].values())
        builds = cmake_builds(os.path.join(repo, unit, "CMakeLists.txt"))
        for lib in sorted(links & library_unit.keys()):
            other = library_unit[lib]
            if not other.startswith(unit) and rank(other) > rank(unit):
                failed.append(f"{unit} links {lib} of {other}, which comes after it in the folder map")
        def units_of(libs):
            return {library_unit[lib] for lib in libs if lib in library_unit}

        unit_wide = units_of(reachable(unit))
        # A source that a target lists answers to that target's links alone.
        built_by = {}
        for target, srcs in cmake_sources(os.path.join(repo, unit, "CMakeLists.txt")).items():
            for src in srcs:
                built_by.setdefault(os.path.normpath(unit + src), []).append(target)
        seen = set()
        for path in sorted(p for p, u in files.items() if u == unit):
            targets = built_by.get(os.path.normpath(path))
            linked_units = units_of(reachable(unit, targets)) if targets else unit_wide
            with open(os.path.join(repo, path), encoding="utf-8", errors="replace") as f:
                included = INCLUDE.findall(f.read())
            for inc in included:
                other = files.get(inc)
                if other is None or other == unit or (path, other) in seen:
                    continue
                seen.add((path, other))
                if (inc.endswith("_impl.h") and inc not in NOT_PRIVATE
                        and not unit.startswith(("tests/", "fuzz/", "bench/"))):
                    failed.append(f"{path} includes {inc}, which is private to {other}")
                if rank(other) > rank(unit):
                    failed.append(f"{path} includes {inc}: {other} comes after {unit} in the folder map")
                elif builds and units[other] and other not in linked_units:
                    failed.append(f"{path} includes {inc} but "
                                  + (", ".join(targets) if targets else f"{unit}CMakeLists.txt")
                                  + " links none of " + ", ".join(units[other]))
    for line in failed:
        print(f"check_layers: {line}")
    if failed:
        return 1
    print(f"check_layers: {len(units)} folders in the order of the folder map, every include linked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
