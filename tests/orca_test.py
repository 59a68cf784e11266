#!/usr/bin/python3
# The real program played by keyboard with a real screen reader listening: Xvfb and openbox, a
# private D-Bus session with the accessibility bus, speech-dispatcher with espeak-ng into a
# null sound device, and Orca writing every utterance to its debug log, which is read once
# Orca has exited and cut at each key it saw.
# Usage: orca_test.py PROGRAM ASSETS_FOLDER [--transcript]; --transcript prints what was said
# after each key, and ORCA_TEST_KEEP_LOG=FILE keeps Orca's whole log there.
import heapq
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from desktop import Display, descendants, find_frame, wait_for, where, window  # noqa: E402

program, assets = sys.argv[1], sys.argv[2]
transcript = "--transcript" in sys.argv[3:]
failures = []
procs = []
work = tempfile.mkdtemp(prefix="orca-test-")


def start(args, env, **kw):
    p = subprocess.Popen(args, env=env, stdout=kw.pop("stdout", subprocess.DEVNULL),
                         stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)
    procs.append(p)
    return p


def read_line_from_fd(args, env):
    """Starts a program that writes one line (the bus address) to a pipe."""
    r, w = os.pipe()
    p = start([a.replace("FD", str(w)) for a in args], env, pass_fds=(w,))
    os.close(w)
    with os.fdopen(r) as f:
        return p, f.readline().strip()


def session_env():
    home = os.path.join(work, "home")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8",
           "XDG_RUNTIME_DIR": os.path.join(work, "run"),
           "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_DATA_HOME": os.path.join(home, ".local/share"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache")}
    for key in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    # Without a sound card speech-dispatcher stops answering, and Orca with it.
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
    speechd = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
    os.makedirs(speechd)
    with open(os.path.join(speechd, "speechd.conf"), "w") as f:
        f.write('DefaultModule espeak-ng\nAudioOutputMethod "alsa"\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
    return env


def board(frame):
    """The holder each tile stands on, and the gap's, from the tiles' descriptions."""
    at = {}
    for node in descendants(frame):
        m = re.fullmatch(r"Tile (\d+)", node.name or "")
        d = re.fullmatch(r"Row (\d), column (\d)", node.description or "")
        if m and d:
            at[int(m.group(1)) - 1] = (int(d.group(1)) - 1) * 4 + int(d.group(2)) - 1
    return at


def solve(at):
    """Arrow keys that bring the deal home: a weighted A*; a move to a neighbouring index
    wraps at the row ends, as in the game."""
    cells = [15] * 16
    for t, h in at.items():
        cells[h] = t
    goal = tuple(list(range(15)) + [15])

    def h(state):
        total = 0
        for i, t in enumerate(state):
            if t != 15:
                total += abs(i // 4 - t // 4) + abs(i % 4 - t % 4)
        return total

    start_state = tuple(cells)
    keys = {1: "Left", -1: "Right", 4: "Up", -4: "Down"}
    frontier = [(h(start_state), 0, start_state, "")]
    seen = {start_state: 0}
    while frontier:
        _, g, state, path = heapq.heappop(frontier)
        if state == goal:
            return path.split()
        gap = state.index(15)
        for step, key in keys.items():
            src = gap + step
            if not 0 <= src < 16:
                continue
            nxt = list(state)
            nxt[gap], nxt[src] = nxt[src], 15
            nxt = tuple(nxt)
            if seen.get(nxt, 1 << 30) <= g + 1:
                continue
            seen[nxt] = g + 1
            heapq.heappush(frontier, (g + 1 + 3 * h(nxt), g + 1, nxt, path + " " + key))
    return []


def speech_by_key(log):
    """What Orca spoke after each key it saw, in order: [(key, [utterances])]."""
    out = [("(start)", [])]
    for line in log.splitlines():
        k = re.search(r"vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '([^']*)' \((\d+)\)", line)
        if k:
            # The keypad's Enter comes as Return, told apart by its key code.
            out.append(("KP_Enter" if k.group(2) == "104" else k.group(1), []))
            continue
        s = re.search(r"SPEECH OUTPUT: '(.*)'\s*\[?\{'established", line)
        if s and s.group(1).strip():
            out[-1][1].append(s.group(1).strip())
    return out


def main():
    env = session_env()
    display = Display(env, window_manager=True)
    procs.append(display.process)
    env["DISPLAY"] = display.name
    _, bus = read_line_from_fd(["dbus-daemon", "--session", "--nofork", "--print-address=FD"], env)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
    for schema, key in (("org.gnome.desktop.interface", "toolkit-accessibility"),
                        ("org.gnome.desktop.a11y.applications", "screen-reader-enabled")):
        subprocess.run(["gsettings", "set", schema, key, "true"], env=env, check=True)
    os.environ.update(env)
    import pyatspi  # noqa: F401  connects now, with the session's variables

    prefs = os.path.join(work, "orca")
    os.makedirs(prefs)
    orca_log = os.path.join(work, "orca.log")
    orca = start(["orca", "-u", prefs, "--debug-file=" + orca_log], env)
    time.sleep(3)

    game_dir = os.path.join(work, "game")
    os.makedirs(game_dir)
    shutil.copy(program, game_dir)
    shutil.copy(os.path.join(os.path.dirname(program), "tavro-puzzle-decoder"), game_dir)
    shutil.copy(os.path.join(assets, "Dove.jpg"), game_dir)
    pictures = os.path.join(env["HOME"], "Pictures")
    os.makedirs(pictures)
    shutil.copy(os.path.join(assets, "about-art.gif"), os.path.join(pictures, "ART.GIF"))
    start([os.path.join(game_dir, os.path.basename(program))], env,
                 stdout=open(os.path.join(work, "game.log"), "w"), stderr=subprocess.STDOUT)

    main_window = window("Tavro Puzzle", env, 20)
    if main_window is None:
        sys.exit("the main window never showed")
    frame = wait_for(find_frame, 20)
    if frame is None:
        sys.exit("the main window never showed in the accessibility tree")
    time.sleep(4)  # the splash closes by itself

    def key(*names, pause=0.6, target=None):
        for name in names:
            subprocess.run(["xdotool", "windowfocus", "--sync", target or main_window],
                           env=env, check=False)
            subprocess.run(["xdotool", "key", name], env=env, check=True)
            time.sleep(pause)

    expected = []  # what Orca has to say, in order: (what, pattern)

    def expect(what, pattern):
        expected.append((what, pattern))

    def moves_told(keys, pause):
        """Plays the keys, each expected to be told as the moved tile and where it went."""
        at = board(frame)
        for k in keys:
            gap = next(h for h in range(16) if h not in at.values())
            tile = next(t for t, h in at.items() if h == gap + {"Left": 1, "Right": -1,
                                                                 "Up": 4, "Down": -4}[k])
            at[tile] = gap
            expect(f"{k} moves tile {tile + 1}",
                   rf"Tile {tile + 1} image\. (\| )?{re.escape(where(gap))}\.")
        # Orca says only the last of moves that come faster than it speaks.
        key(*keys, pause=pause)

    expect("the window, a frame", r"Tavro Puzzle frame")
    expect("holder 0 at start-up, as its tile", r"Tile 1 image\. (\| )?Row 1, column 1")
    # A short game: start, three moves, the counter and clock asked for, stop.
    key("Return", pause=1.5)
    at = board(frame)
    gap = next(h for h in range(16) if h not in at.values())
    expect("the start", rf"notification Game started, gap at {re.escape(where(gap))}")
    moves_told(["Left", "Up", "Right"], pause=0.8)
    time.sleep(1)
    expect("where am I, on the moved tile", r"Tile \d+ image Row \d, column \d")
    key("KP_Enter", pause=1.5)
    expect("the status bar", r"Total Moves 3\. \| Duration 0:00:\d\d\.")
    key("Insert+KP_Enter", pause=0.3)
    key("Insert+KP_Enter", pause=1.5)
    # Flat review, line by line from the top: the counter and the clock once each.
    expect("flat review", r"Entering flat review")
    expect("flat review of the counter and the clock", r"\| Total Moves 3 \| Duration 0:00:\d\d \|")
    key("KP_Subtract", pause=1)
    key("KP_Home", "KP_Home", "KP_Home", *["KP_Prior"] * 8, pause=0.5)
    key("KP_Subtract", pause=1)
    expect("the stop", r"notification Game stopped")
    key("alt+s", pause=1.5)
    # Alt pressed and released around a shortcut may leave the menu bar holding the keyboard
    # while Orca listens; Esc gives it back to the board.
    key("Escape", pause=1)
    # A picture through the dialog, by keyboard; then Tab and where-am-I speak. What Orca says
    # of the dialog itself is Qt's, and comes late enough for the typing to cut it off.
    key("alt+l", pause=2)
    dialog = window("Load Picture", env, 20)
    if not dialog:
        failures.append("Alt+L opened no window titled Load Picture")
    else:
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog, "type", "--delay", "20",
                        "ART.GIF"], env=env)
        time.sleep(0.5)
        key("Return", target=dialog, pause=2)
    expect("back from the dialog", r"Tavro Puzzle frame")
    expect("Tab after the dialog", r"tab \| Tile \d+ image")
    key("Tab", pause=1)
    expect("where am I after the dialog", r"Tile \d+ image Row \d, column \d")
    key("KP_Enter", pause=1.5)
    # The menus: Right walks on to the next menu, whose lit item is said, and nothing else.
    # Orca may echo the next key before it has said the last item.
    expect("F10, then Right twice", r"New Game\. \| (Picture\. \| )?Select Picture\. \| "
                                    r"((Help\.|return) \| )*About\.")
    key("F10", "Right", "Right", pause=1.5)
    # About, chosen there, and closed: the focus comes back to the board.
    expect("the About window", r"About Tavro Puzzle frame\. \| OK push button")
    key("Return", pause=1.5)
    expect("back from About", r"Tavro Puzzle frame\. \| Tile \d+ image")
    key("Return", pause=1.5)
    # A deal played to the win, every move told.
    key("Return", pause=1.5)
    at = board(frame)
    gap = next(h for h in range(16) if h not in at.values())
    expect("the second start", rf"notification Game started, gap at {re.escape(where(gap))}")
    moves = solve(at)
    if not moves:
        failures.append("the second deal could not be read or solved")
    # The last move brings up the win at once, and its tile is said when the box closes.
    moves_told(moves[:-1], pause=0.6)
    key(*moves[-1:])
    time.sleep(2)
    expect("the win", r"Congratulations!!!\.? \| You Have Won the Game!!!")
    expect("back from the win", r"Tavro Puzzle frame\. \| Tile \d+ image")
    key("Return", pause=1.5)
    expect("Tab after the win", r"tab \| Tile \d+ image")
    key("Tab", pause=1)

    orca.send_signal(signal.SIGTERM)
    try:
        orca.wait(10)
    except subprocess.TimeoutExpired:
        orca.kill()
    if os.environ.get("ORCA_TEST_KEEP_LOG"):
        shutil.copy(orca_log, os.environ["ORCA_TEST_KEEP_LOG"])
    with open(orca_log, errors="replace") as f:
        spoken = speech_by_key(f.read())
    if transcript:
        for k, lines in spoken:
            print(f"{k!r}: {' | '.join(lines)}")
    # The utterances in the order Orca spoke them, each key's first.
    stream = " | ".join(u for _, lines in spoken for u in lines)
    cursor = 0
    for what, pattern in expected:
        m = re.compile(pattern).search(stream, cursor)
        if not m:
            failures.append(f"{what}: not spoken ({pattern!r}) after: {stream[cursor:cursor + 300]!r}")
            continue
        cursor = m.end()
    for never in [r"Could not find current location", r"Total Moves Total Moves",
                  r"Duration Duration", r"\| image\. \|", r"\| panel\. \|", r"Tile (\d+) Tile \1\b"]:
        if m := re.search(never, stream):
            failures.append(f"spoken: {m.group(0)!r}")
    print(f"Orca spoke {len(stream.split(' | '))} utterances; {len(moves)} moves to the win")
    with open(os.path.join(work, "game.log"), errors="replace") as f:
        game_log = f.read()
    if "Sanitizer" in game_log or "runtime error" in game_log:
        failures.append("the game reported a fault:\n" + game_log[-3000:])


try:
    main()
finally:
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    shutil.rmtree(work, ignore_errors=True)

# After the first miss the others mostly follow from it.
for f in failures[:5]:
    print("FAILED:", f)
if len(failures) > 5:
    print(f"... and {len(failures) - 5} more")
sys.exit(1 if failures else 0)
