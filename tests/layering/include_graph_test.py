#!/usr/bin/env python3
"""Runs scripts/include-graph.py on small made-up trees and checks what it finds: a clean tree
passes, and each kind of fault (a cycle, an upward edge, a backend header outside its
subsystem) fails with its own line.

usage: include_graph_test.py
exit status: 0 every case as expected, 1 otherwise
"""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "include-graph.py")

# (name, {file: text}, expected exit status, a line the output must hold or None)
CASES = [
    ("layered tree", {
        "engine/core/Math.h": "",
        "engine/render/Mesh.cpp": '#include "engine/core/Math.h"\n#include <GL/glew.h>\n',
        "engine/physics/World.cpp": '#include "engine/render/Mesh.h"\n#include <btBulletCollisionCommon.h>\n',
        "src/game/Game.cpp": '#include "engine/physics/World.h"\n#include "curves/Spline.h"\n',
        "src/curves/Spline.cpp": '#include "engine/core/Math.h"\n#include <vector>\n',
    }, 0, None),
    ("the game's rule folders call each other", {
        "engine/core/Math.h": "",
        "src/game/Manager.cpp": '#include "player/Player.h"\n',
        "src/player/Player.cpp": '#include "game/Manager.h"\n',
    }, 0, None),
    ("two engine subsystems include each other", {
        "engine/render/Mesh.cpp": '#include "engine/physics/World.h"\n',
        "engine/physics/World.cpp": '#include "engine/render/Mesh.h"\n',
    }, 1, "include-graph: cycle between engine/physics, engine/render"),
    ("a lower game folder includes the rules", {
        "engine/core/Math.h": "",
        "src/curves/Spline.cpp": '#include "game/Manager.h"\n',
        "src/game/Manager.cpp": '#include "curves/Spline.h"\n',
    }, 1, "include-graph: cycle between src/curves, src/game"),
    ("the engine includes the game", {
        "engine/core/Scene.cpp": '#include "src/game/Manager.h"\n',
        "src/game/Manager.cpp": "",
    }, 1, "include-graph: upward edge engine/core -> src/game"),
    ("a game file includes a backend", {
        "engine/core/Math.h": "",
        "src/game/Manager.cpp": "#include <SDL.h>\n",
    }, 1, "include-graph: src/game/Manager.cpp includes <SDL.h>: SDL2 belongs to"),
    ("an engine subsystem includes another's backend", {
        "engine/core/Scene.cpp": "#include <sqlite3.h>\n",
        "engine/store/Store.cpp": "#include <sqlite3.h>\n",
    }, 1, "include-graph: engine/core/Scene.cpp includes <sqlite3.h>: SQLite belongs to engine/store"),
]


def main():
    failures = 0
    for name, files, status, line in CASES:
        with tempfile.TemporaryDirectory(prefix="include-graph-") as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            result = subprocess.run([sys.executable, SCRIPT, "--root", root, "--quiet"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        ok = result.returncode == status and (line is None or any(l.startswith(line) for l in result.stdout.splitlines()))
        if line is None and result.stdout.strip():
            ok = False
        print("%s %s (exit %d)" % ("ok  " if ok else "FAIL", name, result.returncode))
        if not ok:
            failures += 1
            print(result.stdout)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
