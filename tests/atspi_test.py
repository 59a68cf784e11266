#!/usr/bin/python3
# The real program read through AT-SPI, as a screen reader reads it: its own Xvfb, run inside a
# D-Bus session of its own (dbus-run-session), keys through xdotool.
# Usage: atspi_test.py PROGRAM ASSETS_FOLDER
import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi

sys.dont_write_bytecode = True  # nothing written into the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from desktop import PATIENCE, Display, descendants, find_frame, wait_for, where  # noqa: E402

program, assets = sys.argv[1], sys.argv[2]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def read(frame):
    """Everything named, as (role, name) -> description."""
    seen = {}
    for node in descendants(frame):
        if node.name:
            seen.setdefault((node.getRoleName(), node.name), node.description)
    return seen


display = Display()
folder = tempfile.mkdtemp()
app = None
try:
    env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=folder)
    # The accessibility bus is up before the program asks for it.
    pyatspi.Registry.getDesktop(0)
    shutil.copy(program, folder)
    shutil.copy(os.path.join(os.path.dirname(program), "tavro-puzzle-decoder"), folder)
    shutil.copy(os.path.join(assets, "Dove.jpg"), folder)  # tiles wearing picture pieces
    app = subprocess.Popen([os.path.join(folder, os.path.basename(program))], env=env)

    frame = wait_for(find_frame, PATIENCE)
    if frame is None:
        sys.exit("the program's window never showed in the accessibility tree")
    tree = wait_for(lambda: (lambda t: t if ("table cell", "Tile 15") in t else None)(read(frame)),
                    PATIENCE) or read(frame)
    for t in range(15):
        check(f"tile {t + 1}", tree.get(("table cell", f"Tile {t + 1}")), where(t))
    check("the gap", tree.get(("table cell", "Empty place")), where(15))
    check("the window's role", frame.getRoleName(), "frame")
    # The counter and the clock are the status bar, each read once with its caption.
    bars = [n for n in descendants(frame) if n.getRoleName() == "status bar"]
    check("one status bar", len(bars), 1)
    if bars:
        check("the status bar", [c.name for c in descendants(bars[0])],
              ["Total Moves 0", "Duration 0:00:00"])
    for name in ["Total Moves", "Duration"]:
        check(f"caption {name!r} alone", ("label", name) in tree, False)
    check("holder 0 under tile 1", [n.description for n in descendants(frame)
                                    if n.name == "Tile 1"], [where(0), where(0)])
    check("the panel", ("panel", "Game controls") in tree, True)
    for role, name in [("push button", "Start New Game"), ("push button", "Exit"),
                       ("check box", "Use Picture in Puzzle"), ("menu item", "Game"),
                       ("menu item", "Help")]:
        check(f"{role} {name!r}", (role, name) in tree, True)

    # Enter starts a game; the first deal leaves the gap on holder 5, tile 10 beside it on 6.
    xdo = dict(env)
    subprocess.run(["xdotool", "key", "Return"], env=xdo, check=True)
    started = wait_for(lambda: read(frame).get(("table cell", "Empty place")) == where(5),
                       PATIENCE)
    check("the gap after the deal", read(frame).get(("table cell", "Empty place")), where(5))
    check("tile 10 after the deal", read(frame).get(("table cell", "Tile 10")), where(6))
    if started:
        subprocess.run(["xdotool", "key", "Left"], env=xdo, check=True)
        wait_for(lambda: ("label", "Total Moves 1") in read(frame), PATIENCE)
        after = read(frame)
        # The tile, and the place it went to, which has the focus and says where the gap went.
        check("tile 10 after Left", sorted(n.description for n in descendants(frame)
                                           if n.name == "Tile 10"),
              [where(5), where(5) + ". Gap row 2, column 3."])
        check("the gap after Left", after.get(("table cell", "Empty place")), where(6))
        check("the counter after Left", ("label", "Total Moves 1") in after, True)
finally:
    if app is not None:
        app.kill()
        app.wait()
    display.close()
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print("FAILED:", f)
if failures:
    sys.exit(1)
print("read through AT-SPI: fifteen tiles, the gap, the labels, a move by key")
