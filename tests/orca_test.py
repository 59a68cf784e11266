#!/usr/bin/python3
# The real program played by keyboard with a real screen reader listening: Xvfb and openbox, a
# private D-Bus session with the accessibility bus, speech-dispatcher with a module that makes
# no sound, and Orca writing every utterance to its debug log, alone as its user on the
# machine. Each key goes once Orca has said what the last one should make it say; the whole log,
# cut at each key Orca saw, is checked once Orca has exited. A second, shorter round plays in
# German.
# Usage: orca_test.py PROGRAM ASSETS_FOLDER TRANSLATIONS_FOLDER [--transcript]; --transcript
# prints what was said after each key, and ORCA_TEST_KEEP_LOG=FILE keeps Orca's whole log there.
import heapq
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from desktop import (PATIENCE, OrcaSession, Timeout, descendants, find_frame,  # noqa: E402
                     orca_alone, wait_until, where, window, window_gone)

orca_alone(kept=["ORCA_TEST_KEEP_LOG"])
program, assets, translations = sys.argv[1], sys.argv[2], sys.argv[3]
transcript = "--transcript" in sys.argv[4:]
failures = []
expected = []  # what Orca has to say, in order: (what, pattern)
moves = []  # the second deal's, to the win
work = tempfile.mkdtemp(prefix="orca-test-")
session = None


def board(frame, words):
    """The holder each tile stands on, and the gap's, from the tiles' descriptions."""
    at = {}
    for node in descendants(frame):
        m = re.fullmatch(words["tile"], node.name or "")
        d = re.fullmatch(words["place"], node.description or "")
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


class Heard:
    """What Orca said after each key it saw, in order ([(key, [utterances])]), the keys it has
    handled to the end (their releases) and the commands it ran, from its log as it grows."""

    def __init__(self):
        self.by_key = [("(start)", [])]
        self.releases = 0
        self.handlers = []
        self.read = 0

    def update(self, lines):
        for line in lines[self.read:]:
            k = re.search(r"vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '([^']*)' \((\d+)\)", line)
            if k:
                # The keypad's Enter comes as Return, told apart by its key code.
                self.by_key.append(("KP_Enter" if k.group(2) == "104" else k.group(1), []))
                continue
            if "^^^^^ PROCESS ATSPI_KEY_RELEASED_EVENT" in line:
                self.releases += 1
            if h := re.search(r"INFO: Handler is (.*)", line):
                self.handlers.append(h.group(1).strip())
            s = re.search(r"SPEECH OUTPUT: '(.*)'\s*\[?\{'established", line)
            if s and s.group(1).strip():
                self.by_key[-1][1].append(s.group(1).strip())
        self.read = len(lines)
        return self

    def utterances(self):
        """The utterances in the order Orca spoke them, each key's first."""
        return [u for _, lines in self.by_key for u in lines]


def unmet(expected, utterances):
    """The first expectation not found in the utterances after those before it, with what was
    said after the last one found; None when all are there."""
    stream = " | ".join(utterances)
    cursor = 0
    for what, pattern in expected:
        m = re.compile(pattern).search(stream, cursor)
        if not m:
            return what, pattern, stream[cursor:cursor + 300]
        cursor = m.end()
    return None


def main():
    global session
    session = OrcaSession(work)
    session.open()
    env = session.env
    import pyatspi  # noqa: F401  connects now, with the session's variables
    heard = Heard()

    def update():
        return heard.update(session.lines())

    game_dir = os.path.join(work, "game")
    os.makedirs(game_dir)
    shutil.copy(program, game_dir)
    shutil.copy(os.path.join(os.path.dirname(program), "tavro-puzzle-decoder"), game_dir)
    shutil.copy(os.path.join(assets, "Dove.jpg"), game_dir)
    shutil.copytree(translations, os.path.join(game_dir, "translations"))
    pictures = os.path.join(env["HOME"], "Pictures")
    os.makedirs(pictures)
    shutil.copy(os.path.join(assets, "about-art.gif"), os.path.join(pictures, "ART.GIF"))
    game = session.start([os.path.join(game_dir, os.path.basename(program))],
                         stdout=open(os.path.join(work, "game.log"), "w"), stderr=subprocess.STDOUT)

    main_window = window("Tavro Puzzle", env, PATIENCE)
    if main_window is None:
        sys.exit("the main window never showed")
    frame = wait_until(find_frame, "the main window in the accessibility tree")

    def shown(title):
        """The window of that title, once it shows."""
        found = window(title, env, PATIENCE)
        if not found:
            raise Timeout(f"no window titled {title!r} showed within {PATIENCE} s")
        return found

    def expect(what, pattern):
        expected.append((what, pattern))

    def said():
        """Returns once Orca has said everything expected so far."""
        def all_there():
            miss = unmet(expected, update().utterances())
            return True if miss is None else None
        try:
            wait_until(all_there, "Orca saying it")
        except Timeout as e:
            what, pattern, after = unmet(expected, heard.utterances()) or ("", "", "")
            raise Timeout(f"{what} ({pattern!r}): {e}; Orca said after the last one it said: "
                          f"{after!r}") from None

    pressed = {}  # Orca's own key: when Orca had handled its last press

    def send(name, target, times=1):
        """One key or chord, `times` in a row, as a person presses them. Orca's own keys (the
        keypad, and chords with the Orca key) reach Orca whatever has the focus: it returns once
        Orca has handled them. Other keys come to Orca from Qt, and not at all when Qt takes them
        as a shortcut or for a window that opens on the press: what they do is the test's
        to wait for."""
        parts = name.split("+")
        last = parts[-1]
        orca_key = last.startswith("KP_") or parts[0] == "Insert"
        if last in pressed:
            # Orca takes a second press of a key within its double-press time (0.5 s, counted
            # from its handling of the first) as one double press: a single press waits it out.
            time.sleep(max(0.0, pressed[last] + 0.7 - time.monotonic()))
        chain = ["windowfocus", "--sync", target or main_window]
        for i in range(times):
            if i:
                chain += ["sleep", "0.15"]  # a double press, well within Orca's 0.5 s
            if len(parts) == 1:
                chain += ["key", name]
            else:
                # A person's chord: tens of milliseconds between the keys, the last key
                # released first. Alt let go 6 ms after its letter, as `key alt+s` does, makes
                # Qt's bridge send Alt again once Orca has seen the shortcut.
                for part in parts:
                    chain += ["keydown", part, "sleep", "0.04"]
                for part in reversed(parts):
                    chain += ["keyup", part, "sleep", "0.04"]
        before = update().releases
        subprocess.run(["xdotool"] + chain, env=env, check=True)
        if orca_key:
            wait_until(lambda: update().releases >= before + len(parts) * times,
                       f"Orca handling the key {name}")
            pressed[last] = time.monotonic()

    def key(*names, target=None, until=()):
        """Presses the keys one after another, each once Orca has handled the last, then waits
        until Orca has said everything expected so far; `until` lists what Orca must say after
        each key before the next goes."""
        for i, name in enumerate(names):
            count = len(heard.utterances())
            send(name, target)
            if i < len(until):
                wait_until(lambda: re.search(until[i], " | ".join(update().utterances()[count:])),
                           f"Orca saying {until[i]!r} after {name}")
        said()

    def double(name, handler):
        """Presses an Orca command twice in a row until Orca runs the handler of its double
        press: a busy Orca may see the two presses further apart than they were sent."""
        for _ in range(5):
            ran = len(update().handlers)
            send(name, None, times=2)
            if handler in heard.handlers[ran:]:
                said()
                return
        raise Timeout(f"Orca never took {name} twice as a double press ({handler!r})")

    def moves_told(keys, words):
        """Plays the keys, each told as the moved tile, where it went and where the gap went,
        before the next."""
        at = board(frame, words)
        for k in keys:
            gap = next(h for h in range(16) if h not in at.values())
            source = gap + {"Left": 1, "Right": -1, "Up": 4, "Down": -4}[k]
            tile = next(t for t, h in at.items() if h == source)
            at[tile] = gap
            expect(f"{k} moves tile {tile + 1}", words["move"](tile + 1, gap, source))
            key(k)
        return at

    def board_read(at, words):
        """What B says of the board: row by row, the gap named."""
        on = {h: t for t, h in at.items()}
        rows = [words["row"](r, ", ".join(str(on[h] + 1) if h in on else words["gap"]
                                          for h in range(4 * r, 4 * r + 4))) for r in range(4)]
        return "notification " + " ".join(re.escape(line) for line in rows)

    def tab_round(home):
        """Presses Tab until the focus is back home, where the first utterance after the key
        matches the pattern: the number of stops on the way round."""
        for stops in range(1, 40):
            count = len(heard.utterances())
            key("Tab", until=[r"tab \| \S"])
            if re.fullmatch(home, (heard.utterances()[count + 1:] or [""])[0]):
                return stops
        return 40

    def started(what, words):
        """Starts a game; the board once Orca has said the start, and the start expected."""
        key("Return", until=[words["started"](r"\d", r"\d")])
        at = wait_until(lambda: (lambda b: b if len(set(b.values())) == 15 else None)(
            board(frame, words)), "fifteen tiles in the accessibility tree")
        gap = next(h for h in range(16) if h not in at.values())
        expect(what, words["started"](gap // 4 + 1, gap % 4 + 1))
        said()
        return at

    # Once the splash has closed by itself, the window and the place with the focus.
    expect("the window, a frame", r"Tavro Puzzle frame")
    expect("holder 0 at start-up, as its tile", r"Tile 1\. (\| )?Row 1, column 1")
    said()
    # A short game: start, three moves, the board read, the counter and clock asked for, Tab
    # round once, stop.
    started("the start", ENGLISH)
    at = moves_told(["Left", "Up", "Right"], ENGLISH)
    expect("where am I, on the place moved to", r"table cell\. \| Tile \d+\. \| Row \d, column \d\. "
                                               r"Gap row \d, column \d\.")
    key("KP_Enter")
    expect("the board key", board_read(at, ENGLISH))
    key("b")
    expect("the status bar", r"Total Moves 3\. \| Duration 0:00:\d\d\.")
    double("Insert+KP_Enter", "Speak the status bar")
    # Flat review, line by line from the top: the counter and the clock once each.
    expect("flat review", r"Entering flat review")
    key("KP_Subtract")
    expect("flat review of the counter and the clock", r"\| Total Moves 3 \| Duration 0:00:\d\d \|")
    key("KP_Home", "KP_Home", "KP_Home", *["KP_Prior"] * 8)
    key("KP_Subtract")
    # The board, the preview, Restart, Stop, Exit and the display option.
    stops = tab_round(r"Tile \d+\.")
    if stops != 6:
        failures.append(f"a Tab round in a game has {stops} stops, not 6")
    expect("the stop", r"notification Game stopped, all tiles back in place")
    key("alt+s")
    # Quick chords, as xdotool sends them: Alt let go 6 ms after its letter, before it; the
    # menu bar never takes the keyboard.
    for i in range(5):
        key("Return", until=[r"notification Game started"])
        count = len(heard.utterances())
        subprocess.run(["xdotool", "windowfocus", "--sync", main_window, "key", "alt+s"], env=env,
                       check=True)
        wait_until(lambda: any("Game stopped" in u for u in update().utterances()[count:]),
                   "Orca saying the stop")
    # A picture through the dialog, by keyboard; its load is said, and the window again, and
    # Tab goes on from the board. What Orca says of the dialog itself is Qt's, and comes late
    # enough for the typing to cut it off.
    key("alt+l")
    dialog = shown("Load Picture")
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog, "type", "--delay", "20",
                    "ART.GIF"], env=env, check=True)
    wait_until(lambda: typed(frame.getApplication(), "ART.GIF"),
               "ART.GIF in the dialog's file name")
    # The focus comes back to the window as the dialog closes, and the load is told once it
    # has run: which of the two Orca says first depends on how busy the machine is.
    expect("the load, and back from the dialog",
           r"notification Picture loaded.*?Tavro Puzzle frame|Tavro Puzzle frame.*?notification Picture loaded")
    key("Return", target=dialog)
    window_gone("Load Picture", env)
    expect("Tab after the dialog", r"tab \| Picture piece, Row 1, column 1 image")
    key("Tab")
    expect("where am I after the dialog", r"Picture piece, Row 1, column 1 image")
    key("KP_Enter")
    # The menus: each one opened or walked on to says its name with its lit item. Orca may
    # echo the next key before it has said the last item.
    expect("F10, then Right twice", r"New Game\. \| Game menu\. \| (Picture\. \| )?Select Picture\. "
                                    r"\| Picture menu\. \| ((Help\.|return) \| )*About\. \| Help menu\.")
    key("F10", "Right", "Right", until=[r"Game menu\.", r"Picture menu\.", r"Help menu\."])
    # About, chosen there, reads its texts, then its keys; closed, the focus comes back.
    expect("the About window", r"About Tavro Puzzle dialog [^|]*Tavro Puzzle, version \d+\.\d+ "
                               r"[^|]*\| Esc shows more information; OK closes the window\. "
                               r"\| OK push button")
    key("Return")
    expect("back from About", r"Tavro Puzzle frame\. \| Picture piece")
    key("Return", target=shown("About Tavro Puzzle"))
    # A deal played to the win, every move told.
    at = started("the second start", ENGLISH)
    moves.extend(solve(at))
    if not moves:
        raise Timeout("the second deal could not be read or solved")
    at = moves_told(moves[:-1], ENGLISH)
    # The last move brings up the win at once: told apart, before the message, and with the
    # place again when the box closes.
    expect("the winning move", r"notification Tile \d+, row \d, column \d\. Solved in "
                               rf"{len(moves)} moves, time 0:\d\d:\d\d\.")
    expect("the win", r"Congratulations!!!\.? \| You Have Won the Game!!!")
    key(*moves[-1:])
    expect("back from the win", rf"Tavro Puzzle frame\. \| Tile \d+\. \| Row \d, column \d\. "
                                rf"Solved in {len(moves)} moves")
    key("Return", target=shown("Congratulations!!!"))
    expect("Tab after the win", r"tab \| Picture piece")
    key("Tab")

    # The same in German: a start, a move with its gap, the board, a Tab round, a menu's name,
    # a load.
    game.terminate()
    game.wait(PATIENCE)
    wait_until(lambda: find_frame() is None, "the English game's window going")
    game = session.start([os.path.join(game_dir, os.path.basename(program))],
                         env=dict(env, LANG="de_DE.UTF-8", LANGUAGE="de"),
                         stdout=open(os.path.join(work, "game.log"), "a"), stderr=subprocess.STDOUT)
    main_window = window("Tavro Puzzle", env, PATIENCE)
    frame = wait_until(find_frame, "the German window in the accessibility tree")
    expect("the German window", r"Tavro Puzzle frame\. \| Stein 1\.")
    said()
    at = started("the German start", GERMAN)
    at = moves_told(["Left"], GERMAN)
    expect("the German board key", board_read(at, GERMAN))
    key("b")
    stops = tab_round(r"Stein \d+\.")
    if stops != 6:
        failures.append(f"a German Tab round in a game has {stops} stops, not 6")
    expect("a German menu", r"Neues Spiel\. \| Menü Spiel\.")
    key("F10", until=[r"Menü Spiel\."])
    key("Escape")
    expect("the German stop", r"notification Spiel abgebrochen, alle Steine wieder an ihrem Platz")
    key("alt+a")
    key("alt+l")
    dialog = shown("Bild laden")
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog, "type", "--delay", "20",
                    "ART.GIF"], env=env, check=True)
    wait_until(lambda: typed(frame.getApplication(), "ART.GIF"),
               "ART.GIF in the German dialog's file name")
    expect("the German load", r"notification Bild geladen")
    key("Return", target=dialog)
    window_gone("Bild laden", env)


# What the game says, in each language it is checked in: patterns of Orca's utterances.
ENGLISH = {
    "tile": r"Tile (\d+)",
    "place": r"Row (\d), column (\d)",
    "started": lambda r, c: rf"notification Game started, gap at Row {r}, column {c}",
    "move": lambda t, h, g: (rf"Tile {t}\. \| Row {h // 4 + 1}, column {h % 4 + 1}\. "
                             rf"Gap row {g // 4 + 1}, column {g % 4 + 1}\."),
    "row": lambda r, cells: f"Row {r + 1}: {cells}.",
    "gap": "gap",
}
GERMAN = {
    "tile": r"Stein (\d+)",
    "place": r"Zeile (\d), Spalte (\d)",
    "started": lambda r, c: rf"notification Spiel begonnen, Lücke: Zeile {r}, Spalte {c}",
    "move": lambda t, h, g: (rf"Stein {t}\. \| Zeile {h // 4 + 1}, Spalte {h % 4 + 1}\. "
                             rf"Lücke Zeile {g // 4 + 1}, Spalte {g % 4 + 1}\."),
    "row": lambda r, cells: f"Zeile {r + 1}: {cells}.",
    "gap": "Lücke",
}


def typed(node, text):
    """Whether a text field under the node holds the text."""
    for child in descendants(node):
        try:
            t = child.queryText()
        except NotImplementedError:
            continue
        if t.getText(0, -1) == text:
            return True
    return False


def verdict():
    """Everything Orca said, from its whole log once it has exited, against what it had to."""
    if session is None or session.orca is None:
        return
    lines = session.stop_orca()
    if os.environ.get("ORCA_TEST_KEEP_LOG"):
        shutil.copy(session.log_path, os.environ["ORCA_TEST_KEEP_LOG"])
    heard = Heard().update(lines)
    if transcript:
        for k, said in heard.by_key:
            print(f"{k!r}: {' | '.join(said)}")
    stream = " | ".join(heard.utterances())
    cursor = 0
    for what, pattern in expected:
        m = re.compile(pattern).search(stream, cursor)
        if not m:
            failures.append(f"{what}: not spoken ({pattern!r}) after: {stream[cursor:cursor + 300]!r}")
            continue
        cursor = m.end()
    for never in [r"Could not find current location", r"Total Moves Total Moves",
                  r"Duration Duration", r"\| image\. \|", r"\| panel\. \|", r"Tile (\d+) Tile \1\b",
                  r"(Tile|Stein) \d+ image"]:
        if m := re.search(never, stream):
            failures.append(f"spoken: {m.group(0)!r}")
    print(f"Orca spoke {len(heard.utterances())} utterances; {len(moves)} moves to the win")
    with open(os.path.join(work, "game.log"), errors="replace") as f:
        game_log = f.read()
    if "Sanitizer" in game_log or "runtime error" in game_log:
        failures.append("the game reported a fault:\n" + game_log[-3000:])


try:
    try:
        main()
    except Timeout as e:
        failures.append(f"stopped: {e}")
    verdict()
finally:
    if session is not None:
        session.close()
    shutil.rmtree(work, ignore_errors=True)

# After the first miss the others mostly follow from it.
for f in failures[:5]:
    print("FAILED:", f)
if len(failures) > 5:
    print(f"... and {len(failures) - 5} more")
sys.exit(1 if failures else 0)
