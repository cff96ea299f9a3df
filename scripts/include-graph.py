#!/usr/bin/env python3
"""Prints which subsystem includes which, and fails on a cycle or an upward edge.

A subsystem is a folder of the engine (engine/core, engine/render, ...) or of the game
(src/curves, src/paint, ...). The game's rules live in five folders that call each other by
design (the game manager drives the player, sections and items report back to it, the HUD reads
them all): they count as one subsystem, "src/game", so a cycle among them is not reported, but
one through the lower game folders (curves, paint, jobs, components) is. An edge A -> B means a file of A includes a header of B; the number
beside it is how many include lines make it. The engine sits under the game, so an engine file
that includes a game header is an upward edge. Any cycle between subsystems is a fault too: the
two ends can no longer be built, tested or understood apart.

The third-party backends belong to the subsystems that wrap them (the window and GL to render,
Bullet to physics, SQLite to store, ...): a backend header included anywhere else is a fault as
well, since the build only gives those subsystems the backend's include folders and libraries.

usage: scripts/include-graph.py [--root DIR] [--quiet]
exit status: 0 clean, 1 a cycle, an upward edge or a stray backend header, 2 bad use
"""
import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
# Which subsystems may include each backend's headers (matched on the start of the path).
BACKENDS = [
    ("SDL2", ("SDL.h", "SDL_", "SDL2/"), {"engine/audio", "engine/input", "engine/render"}),
    ("OpenGL", ("GL/", "GLES"), {"engine/render"}),
    ("emscripten", ("emscripten",), {"engine/app", "engine/render"}),
    ("Bullet", ("bt", "BulletCollision/", "LinearMath/", "BulletDynamics/"), {"engine/physics"}),
    ("SQLite", ("sqlite3",), {"engine/store"}),
    ("stb", ("stb_", "stb/"), {"engine/render", "engine/ui"}),
    ("tinygltf", ("tiny_gltf",), {"engine/render"}),
    ("CLI11", ("CLI/",), {"engine/app"}),
]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
GAME_RULES = {"src/game", "src/player", "src/items", "src/sections", "src/ui"}


def grouped(sub):
    return "src/game" if sub in GAME_RULES else sub


def subsystem_of_file(rel):
    parts = rel.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    if parts[0] == "src" and len(parts) > 2:
        return grouped("src/" + parts[1])
    return None


def subsystem_of_include(path, including_sub, root):
    """Where an include line points: engine headers are written from the root ("engine/core/X.h"),
    game headers from src/ ("game/GameManager.h"); a bare name is a neighbour in the same folder."""
    parts = path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    if parts[0] == "src" and len(parts) > 2:
        return grouped("src/" + parts[1])
    if len(parts) > 1 and os.path.isdir(os.path.join(root, "src", parts[0])):
        return grouped("src/" + parts[0])
    return including_sub


def backend_of(header):
    for name, prefixes, owners in BACKENDS:
        if header.startswith(prefixes):
            return name, owners
    return None, None


def read_graph(root):
    """The edges between subsystems, and the backend headers included outside their owners
    (file, header, backend)."""
    edges = defaultdict(int)
    nodes = set()
    strays = []
    for top in ("engine", "src"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                sub = subsystem_of_file(rel)
                if sub is None:
                    continue
                nodes.add(sub)
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for inc in INCLUDE.findall(text):
                    target = subsystem_of_include(inc, sub, root)
                    if target != sub:
                        edges[(sub, target)] += 1
                        nodes.add(target)
                for inc in SYSTEM_INCLUDE.findall(text):
                    backend, owners = backend_of(inc)
                    if backend and sub not in owners:
                        strays.append((rel, inc, backend))
    return nodes, edges, sorted(strays)


def strongly_connected(nodes, edges):
    """Tarjan's algorithm; returns the components with more than one subsystem."""
    out = defaultdict(list)
    for a, b in edges:
        out[a].append(b)
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(out[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return sorted(result)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--quiet", action="store_true", help="print only the problems")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if not os.path.isdir(os.path.join(root, "engine")):
        print("include-graph: %s has no engine/ folder" % root, file=sys.stderr)
        return 2
    nodes, edges, strays = read_graph(root)
    if not args.quiet:
        for (a, b), n in sorted(edges.items()):
            print("%-18s -> %-18s %4d" % (a, b, n))
    problems = 0
    for (a, b), n in sorted(edges.items()):
        if a.startswith("engine/") and b.startswith("src/"):
            print("include-graph: upward edge %s -> %s (%d include lines)" % (a, b, n))
            problems += 1
    for rel, header, backend in strays:
        owners = next(o for n, _, o in BACKENDS if n == backend)
        print("include-graph: %s includes <%s>: %s belongs to %s" % (rel, header, backend, ", ".join(sorted(owners))))
        problems += 1
    for component in strongly_connected(nodes, edges):
        inner = [(a, b) for (a, b) in sorted(edges) if a in component and b in component]
        print("include-graph: cycle between %s: %s" % (
            ", ".join(component), ", ".join("%s->%s" % e for e in inner)))
        problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
