#!/usr/bin/env python3
"""Compiles one-line probes with the flags the build gives a real source file of each
subsystem, and checks that a backend header compiles only inside the subsystem that wraps it
(SDL2 in audio, input and render; Bullet in physics; the image and font readers in render and
ui) and that the engine cannot see the game's headers. Headers that sit in the compiler's own
search path (<GL/glew.h>, <sqlite3.h>, <tiny_gltf.h>) compile anywhere whatever the build says;
scripts/include-graph.py reports those where they do not belong.

usage: backend_headers.py --build DIR
exit status: 0 every probe as expected, 1 a probe compiled where it must not (or failed where
it must compile), 2 bad use
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile

# (a source file whose compile flags the probe borrows, the include line, whether it compiles)
CASES = [
    # The game sees none of the backends.
    ("src/game/GameManager.cpp", "#include <SDL.h>", False),
    ("src/game/GameManager.cpp", "#include <btBulletCollisionCommon.h>", False),
    ("src/game/GameManager.cpp", "#include <stb_image.h>", False),
    ("src/curves/Spline.cpp", "#include <stb_truetype.h>", False),
    # Nor do the engine's other subsystems.
    ("engine/core/Scene.cpp", "#include <SDL.h>", False),
    ("engine/core/Scene.cpp", "#include <btBulletCollisionCommon.h>", False),
    ("engine/ui/Button.cpp", "#include <btBulletCollisionCommon.h>", False),
    ("engine/physics/PhysicsWorld.cpp", "#include <SDL.h>", False),
    ("engine/store/Store.cpp", "#include <stb_image.h>", False),
    # The engine never reaches up into the game.
    ("engine/core/Scene.cpp", '#include "game/GameManager.h"', False),
    ("engine/app/App.cpp", '#include "curves/Spline.h"', False),
    # Where they belong, the same probes compile: the failures above are the layering's doing.
    ("engine/render/Window.cpp", "#include <SDL.h>", True),
    ("engine/input/Input.cpp", "#include <SDL.h>", True),
    ("engine/audio/AudioClip.cpp", "#include <SDL.h>", True),
    ("engine/physics/PhysicsWorld.cpp", "#include <btBulletCollisionCommon.h>", True),
    ("engine/render/Texture2D.cpp", "#include <stb_image.h>", True),
    ("engine/ui/Font.cpp", "#include <stb_truetype.h>", True),
    ("src/game/GameManager.cpp", '#include "game/GameManager.h"\n#include "engine/core/Scene.h"', True),
]


def probe_command(entry, probe, scratch):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out, skip = [], 0
    for i, a in enumerate(args):
        if skip:
            skip -= 1
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = 1
            continue
        if a in ("-c", "-MD", "-MMD") or a == entry["file"] or os.path.abspath(os.path.join(entry["directory"], a)) == entry["file"]:
            continue
        out.append(a)
    return out + ["-fsyntax-only", probe]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    database = os.path.join(args.build, "compile_commands.json")
    try:
        with open(database, encoding="utf-8") as f:
            entries = json.load(f)
    except (OSError, ValueError) as e:
        print("backend_headers: cannot read %s: %s" % (database, e), file=sys.stderr)
        return 2
    by_file = {}
    for e in entries:
        path = os.path.abspath(os.path.join(e["directory"], e["file"]))
        e["file"] = path
        by_file.setdefault(path, e)
    source = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    failures = 0
    with tempfile.TemporaryDirectory(prefix="backend-headers-") as scratch:
        for n, (borrowed, line, compiles) in enumerate(CASES):
            entry = by_file.get(os.path.join(source, borrowed))
            if entry is None:
                print("backend_headers: %s is not in %s" % (borrowed, database), file=sys.stderr)
                return 2
            probe = os.path.join(scratch, "probe%d.cpp" % n)
            with open(probe, "w", encoding="utf-8") as f:
                f.write(line + "\n")
            result = subprocess.run(probe_command(entry, probe, scratch), cwd=entry["directory"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            ok = (result.returncode == 0) == compiles
            verdict = "compiles" if result.returncode == 0 else "does not compile"
            print("%s %-34s %-48s %s" % ("ok  " if ok else "FAIL", borrowed, line.replace("\n", "; "), verdict))
            if not ok:
                failures += 1
                if compiles:
                    print(result.stdout.strip()[:2000])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
