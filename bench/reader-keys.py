#!/usr/bin/python3
# How long keys take to reach the screen reader, and whether Alt+S leaves the menu bar holding
# the keyboard, in the real program with Orca listening (Xvfb, openbox, a private D-Bus session,
# the accessibility bus, Orca alone as its own user: tests/support/desktop.py).
#
# Keys: the Load Picture dialog opened with Alt+L, then KEYS keys (letters, BackSpace, Left,
# Right) typed into its file name field with a person's gaps (120 to 350 ms), ROUNDS times.
# Each key's delay runs from the X server's time stamp of its press, recorded with the RECORD
# extension (milliseconds of CLOCK_MONOTONIC, which Xvfb stamps events with; checked against the
# script's own clock around each round), to the `time=` Orca writes in the KEYBOARD_EVENT it
# logs as its key listener receives the key (time.time(), to the microsecond). Orca's log lines
# carry that stamp themselves, so how fast the log is read does not matter. Keys are matched in
# order by key code; a key Orca never logged counts as missing.
#
# Alt+S: ALT_S presses while a game runs, in two forms: a person's (Alt down, S down, S up, Alt
# up, 30 to 80 ms apart) and xdotool's `key alt+s` (Alt released 6 ms after S went down, before
# S). After each, once the game has stopped and Orca has had the keys' releases and a further
# 1.5 s (more than the game's 1 s wait for a verdict), the press fails when the focus is on the
# menu bar or a menu, in the accessibility tree or in Orca's log; Esc then leaves the menu.
#
# Printed: the median, 90th percentile and maximum of the delays, n, missing keys, and the
# count of NoReply / keyEventError / "did not answer" lines in the game's standard error.
# --load runs one busy loop on each CPU the script may run on (taskset decides) during the run.
# Usage: reader-keys.py PROGRAM [--keys N] [--rounds R] [--alt-s N] [--load] [--seed S]
#   PROGRAM is a build folder's tavro-puzzle; its tavro-puzzle-decoder beside it goes too.
#   Run as root (or with sudo): Orca then runs as a user of its own; otherwise the run waits
#   for the user's other Orca tests. Needs xdotool and libXtst (for RECORD) besides Orca's own.
import argparse
import ctypes
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TREE, "tests", "support"))
from desktop import (PATIENCE, OrcaSession, Timeout, descendants, find_frame,  # noqa: E402
                     orca_alone, wait_for, wait_until, window, window_gone)


def record_x_keys():
    """Prints `press|release KEYCODE SERVER_TIME` for every key event the X server handles,
    one line each as it comes; `ready` once recording."""
    class Range8(ctypes.Structure):
        _fields_ = [("first", ctypes.c_ubyte), ("last", ctypes.c_ubyte)]

    class Range16(ctypes.Structure):
        _fields_ = [("first", ctypes.c_ushort), ("last", ctypes.c_ushort)]

    class ExtRange(ctypes.Structure):
        _fields_ = [("ext_major", Range8), ("ext_minor", Range16)]

    class Range(ctypes.Structure):
        _fields_ = [("core_requests", Range8), ("core_replies", Range8),
                    ("ext_requests", ExtRange), ("ext_replies", ExtRange),
                    ("delivered_events", Range8), ("device_events", Range8),
                    ("errors", Range8), ("client_started", ctypes.c_int),
                    ("client_died", ctypes.c_int)]

    class Intercept(ctypes.Structure):
        _fields_ = [("id_base", ctypes.c_ulong), ("server_time", ctypes.c_ulong),
                    ("client_seq", ctypes.c_ulong), ("category", ctypes.c_int),
                    ("client_swapped", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                    ("data_len", ctypes.c_ulong)]

    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XRecordAllocRange.restype = ctypes.POINTER(Range)
    xtst.XRecordCreateContext.restype = ctypes.c_ulong
    xtst.XRecordCreateContext.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                          ctypes.POINTER(ctypes.c_ulong), ctypes.c_int,
                                          ctypes.POINTER(ctypes.POINTER(Range)), ctypes.c_int]
    callback_type = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(Intercept))
    xtst.XRecordEnableContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong, callback_type,
                                          ctypes.c_void_p]
    xtst.XRecordFreeData.argtypes = [ctypes.POINTER(Intercept)]
    control, data = x11.XOpenDisplay(None), x11.XOpenDisplay(None)
    if not control or not data:
        sys.exit("record: no display")
    key_press, key_release, from_server, all_clients = 2, 3, 0, 3
    span = xtst.XRecordAllocRange()
    span.contents.device_events.first = key_press
    span.contents.device_events.last = key_release
    clients = ctypes.c_ulong(all_clients)
    context = xtst.XRecordCreateContext(control, 0, ctypes.byref(clients), 1, ctypes.byref(span),
                                        1)
    x11.XSync(control, 0)

    def got(_, record):
        r = record.contents
        if r.category == from_server and r.data_len:
            wire = bytes(r.data[:8])
            kind = wire[0] & 0x7f
            if kind in (key_press, key_release):
                stamp = int.from_bytes(wire[4:8], "little")
                print("press" if kind == key_press else "release", wire[1], stamp, flush=True)
        xtst.XRecordFreeData(record)

    handler = callback_type(got)
    print("ready", flush=True)
    xtst.XRecordEnableContext(data, context, handler, None)


if __name__ == "__main__" and sys.argv[1:2] == ["--record-x-keys"]:
    record_x_keys()
    sys.exit(0)

orca_alone(kept=["READER_KEYS_ORCA_LOG"])
parser = argparse.ArgumentParser()
parser.add_argument("program")
parser.add_argument("--keys", type=int, default=40)
parser.add_argument("--rounds", type=int, default=3)
parser.add_argument("--alt-s", type=int, default=50)
parser.add_argument("--load", action="store_true")
parser.add_argument("--seed", type=int, default=29)
args = parser.parse_args()
REFUSALS = re.compile(r"NoReply|keyEventError|did not answer for a key")
MENU_ROLES = ("menu", "menu item", "menu bar")


class XKeys:
    """The X server's key events, from the recorder, as (kind, key code, server ms)."""

    def __init__(self, env):
        self.events = []
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__),
                                         "--record-x-keys"], env=env, stdout=subprocess.PIPE,
                                        text=True)
        if self.process.stdout.readline().strip() != "ready":
            sys.exit("the X key recorder did not start")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            kind, code, stamp = line.split()
            self.events.append((kind, int(code), int(stamp)))

    def close(self):
        self.process.kill()
        self.process.wait()


def monotonic_ms(server_ms):
    """A server time stamp (32 bits of milliseconds) as time.monotonic() milliseconds."""
    now = int(time.monotonic() * 1000)
    return now - ((now - server_ms) % (1 << 32))


class OrcaKeys:
    """The key events Orca logged, in order: (kind, hardware code, time.time() as Orca got it,
    the time stamp the program sent it with)."""

    def __init__(self):
        self.events = []
        self.read = 0
        self.pending = {}

    def update(self, lines):
        for line in lines[self.read:]:
            if line.startswith("KEYBOARD_EVENT:  type="):
                self.pending = {"type": line.split("=", 1)[1].strip()}
            elif self.pending and (m := re.match(r"\s+(hw_code|timestamp|time)=(\S+)", line)):
                self.pending[m.group(1)] = m.group(2)
                if m.group(1) == "time" and "hw_code" in self.pending:
                    kind = "press" if "PRESSED" in self.pending["type"] else "release"
                    self.events.append((kind, int(self.pending["hw_code"]),
                                        float(self.pending["time"]),
                                        int(self.pending.get("timestamp", 0))))
                    self.pending = {}
        self.read = len(lines)
        return self


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def cpu_times(cpus):
    """Busy and total jiffies of the CPUs, every process's."""
    busy = total = 0
    with open("/proc/stat") as f:
        for line in f:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in cpus:
                values = [int(v) for v in fields[:8]]
                total += sum(values)
                busy += sum(values) - values[3] - values[4]
    return busy, total


def refusals(path):
    with open(path, errors="replace") as f:
        return sum(1 for line in f if REFUSALS.search(line))


def main(work):
    session = OrcaSession(work)
    loops = []
    try:
        session.open()
        env = session.env
        import pyatspi
        game_dir = os.path.join(work, "game")
        os.makedirs(game_dir)
        shutil.copy(args.program, game_dir)
        decoder = os.path.join(os.path.dirname(args.program), "tavro-puzzle-decoder")
        if os.path.exists(decoder):
            shutil.copy(decoder, game_dir)
        shutil.copy(os.path.join(TREE, "assets", "Dove.jpg"), game_dir)
        # Names for the dialog's completer to offer as letters are typed.
        pictures = os.path.join(env["HOME"], "Pictures")
        os.makedirs(pictures)
        for name in ("ART.GIF", "Arches.jpg", "Dove.jpg", "beach.png", "dunes.jpg", "sea.bmp"):
            shutil.copy(os.path.join(TREE, "assets", "Dove.jpg"), os.path.join(pictures, name))
        game_log = os.path.join(work, "game.log")
        session.start([os.path.join(game_dir, os.path.basename(args.program))], cwd=pictures,
                      stdout=open(game_log, "w"), stderr=subprocess.STDOUT)
        main_window = window("Tavro Puzzle", env, PATIENCE)
        if main_window is None:
            sys.exit("the main window never showed")
        frame = wait_until(find_frame, "the main window in the accessibility tree")
        wait_for(lambda: any("locusOfFocus from" in line and "to [frame | Tavro Puzzle]" in line
                             for line in session.lines()), PATIENCE)
        xkeys = XKeys(env)
        orca = OrcaKeys()
        rng = random.Random(args.seed)
        if args.load:
            for cpu in sorted(os.sched_getaffinity(0)):
                loops.append(subprocess.Popen(["taskset", "-c", str(cpu), "sh", "-c",
                                               "while :; do :; done"]))
        cpus = os.sched_getaffinity(0)
        started_cpu = cpu_times(cpus)
        print(f"{os.path.basename(args.program)}: {'under load, ' if args.load else ''}"
              f"{len(loops)} busy loops, CPUs {sorted(cpus)}, nice {os.nice(0)}", flush=True)

        def chord(*keys, gaps=(0.03, 0.08)):
            steps = []
            for k in keys:
                steps += ["keydown", k, "sleep", f"{rng.uniform(*gaps):.3f}"]
            for k in reversed(keys):
                steps += ["keyup", k, "sleep", f"{rng.uniform(*gaps):.3f}"]
            return steps

        def xdotool(target, steps):
            subprocess.run(["xdotool", "windowfocus", "--sync", target] + steps, env=env,
                           check=True)

        def showing(name):
            for node in descendants(frame):
                if node.name == name and node.getRoleName() == "push button":
                    return node.getState().contains(pyatspi.STATE_SHOWING)
            return False

        # Keys typed into the dialog.
        delays, to_game, missing, typed = [], [], 0, 0
        for r in range(args.rounds):
            wait_until(lambda: showing("Load Picture"), "the game stopped, Load Picture showing")
            xdotool(main_window, chord("alt", "l"))
            dialog = window("Load Picture", env, PATIENCE)
            if dialog is None:
                raise Timeout("the Load Picture dialog did not show")
            # A person starts typing once the dialog has come up and been announced.
            wait_for(lambda: any(re.search(r"locusOfFocus from .* to \[.*(Load Picture|File name)",
                                           line) for line in session.lines()[orca.read:]), 10)
            time.sleep(0.5)
            keys, length = [], 0
            for _ in range(args.keys):
                pick = rng.random()
                if pick < 0.15 and length:
                    keys.append("BackSpace")
                    length -= 1
                elif pick < 0.3:
                    keys.append(rng.choice(["Left", "Right"]))
                else:
                    keys.append(rng.choice("adsbeu"))
                    length += 1
            steps = []
            for k in keys:
                steps += ["key", k, "sleep", f"{rng.uniform(0.12, 0.35):.3f}"]
            orca.update(session.lines())
            orca_from, x_from = len(orca.events), len(xkeys.events)
            before = time.monotonic()
            xdotool(dialog, steps)
            after = time.monotonic()
            wait_for(lambda: len([e for e in xkeys.events[x_from:] if e[0] == "press"]) >= len(keys)
                     and len([e for e in orca.update(session.lines()).events[orca_from:]
                              if e[0] == "press"]) >= len(keys), 15)
            sent = [e for e in xkeys.events[x_from:] if e[0] == "press"][:len(keys)]
            stamps = [monotonic_ms(s) / 1000 for _, _, s in sent]
            if not sent or stamps[0] < before - 0.05 or stamps[-1] > after + 0.05:
                raise Timeout(f"the X server's time stamps ({stamps[:1]}..{stamps[-1:]}) are not "
                              f"within the typing ({before:.3f}..{after:.3f}): another clock")
            to_wall = time.time() - time.monotonic()
            heard = [e for e in orca.events[orca_from:] if e[0] == "press"]
            cursor = 0
            for (_, code, _), stamp in zip(sent, stamps):
                at = next((i for i in range(cursor, len(heard)) if heard[i][1] == code), None)
                if at is None:
                    missing += 1
                    continue
                pressed = (stamp + to_wall) * 1000
                delays.append(heard[at][2] * 1000 - pressed)
                # The program's own stamp: wall-clock milliseconds, cut to 32 bits, when it
                # asked the registry (the game's runtime and Qt's bridge both send that).
                asked = (heard[at][3] - int(pressed)) % (1 << 32)
                if asked < 60_000:
                    to_game.append(asked)
                cursor = at + 1
            typed += len(sent)
            xdotool(dialog, ["key", "Escape"])
            window_gone("Load Picture", env)
        dialog_refusals = refusals(game_log)
        if delays:
            print(f"keys in the dialog: n {len(delays)} of {typed}, missing {missing}; median "
                  f"{statistics.median(delays):.0f} ms, 90th percentile "
                  f"{percentile(delays, 90):.0f} ms, max {max(delays):.0f} ms, min "
                  f"{min(delays):.0f} ms")
        if to_game:
            print(f"  of which from the X server to the program asking the registry: n "
                  f"{len(to_game)}, median {statistics.median(to_game):.0f} ms, 90th percentile "
                  f"{percentile(to_game, 90):.0f} ms, max {max(to_game):.0f} ms")
        print(f"NoReply / keyEventError lines after the dialog rounds: {dialog_refusals}",
              flush=True)

        # Alt+S during a game.
        def menu_focused():
            for node in descendants(frame):
                if (node.getRoleName() in MENU_ROLES
                        and node.getState().contains(pyatspi.STATE_FOCUSED)):
                    return node.name or node.getRoleName()
            return None

        def orca_on_menu(lines):
            for line in lines:
                if re.search(r"locusOfFocus from .* to \[(menu|menu item|menu bar) \|", line):
                    return line.strip()[:160]
            return None

        for form in ("person", "xdotool key alt+s"):
            failures = []
            for i in range(args.alt_s):
                if not showing("Stop Game"):
                    xdotool(main_window, ["key", "Return"])
                    if not wait_for(lambda: showing("Stop Game"), 5):
                        xdotool(main_window, chord("alt", "s"))
                        wait_until(lambda: showing("Stop Game"), "a game started")
                time.sleep(rng.uniform(0.3, 0.8))  # a person's pause before the stop
                mark = len(session.lines())
                orca.update(session.lines())
                orca_from = len(orca.events)
                if form == "person":
                    xdotool(main_window, chord("alt", "s"))
                else:
                    xdotool(main_window, ["key", "alt+s"])
                wait_until(lambda: showing("Load Picture"), f"Alt+S {i + 1} stopping the game")
                wait_for(lambda: sum(1 for e in orca.update(session.lines()).events[orca_from:]
                                     if e[0] == "release") >= 2, 5)
                time.sleep(1.5)
                tree, said = menu_focused(), orca_on_menu(session.lines()[mark:])
                if tree or said:
                    failures.append(f"press {i + 1}: focused in the tree: {tree}; Orca: {said}")
                    for _ in range(3):
                        xdotool(main_window, ["key", "Escape"])
                        if wait_for(lambda: not menu_focused(), 2):
                            break
            print(f"Alt+S, {form}: {len(failures)} of {args.alt_s} left the menu bar active"
                  + "".join(f"\n  {f}" for f in failures[:10]), flush=True)
        print(f"NoReply / keyEventError lines in all: {refusals(game_log)}; keys Orca logged as "
              f"duplicates: {sum('DUPLICATE EVENT' in line for line in session.lines())}")
        busy, total = (b - a for a, b in zip(started_cpu, cpu_times(cpus)))
        print(f"CPUs {min(cpus)}-{max(cpus)} busy {100 * busy / max(total, 1):.0f} % over the run "
              f"(every process's, this run's included); load average {os.getloadavg()[0]:.1f}")
        with open(game_log, errors="replace") as f:
            shown = [line.rstrip() for line in f if REFUSALS.search(line)]
        for line in shown[:3]:
            print(f"  {line[:200]}")
        xkeys.close()
    finally:
        for p in loops:
            p.kill()
            p.wait()
        session.close()


work = tempfile.mkdtemp(prefix="reader-keys-")
try:
    main(work)
except Timeout as e:
    sys.exit(f"stopped: {e}")
finally:
    for name, kept in (("orca.log", "READER_KEYS_ORCA_LOG"),):
        if os.environ.get(kept) and os.path.exists(os.path.join(work, name)):
            shutil.copy(os.path.join(work, name), os.environ[kept])
    shutil.rmtree(work, ignore_errors=True)
