# The X display, the windows, the accessibility tree and a listening Orca for the tests that
# drive the real program from Python. The display comes from x-server.sh, as the shell scripts'
# from their library: one way to start Xvfb and openbox, and one message when they do not come up.
import atexit
import grp
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# How long a wait may take on a loaded two-core machine; each ends as soon as its event comes.
PATIENCE = 60


class Timeout(Exception):
    """A wait ran out; the message says what did not happen."""


def wait_for(condition, seconds, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def wait_until(condition, what, seconds=PATIENCE):
    """The condition's value once it holds; Timeout naming what did not happen otherwise."""
    value = wait_for(condition, seconds)
    if not value:
        raise Timeout(f"{what}: not within {seconds} s")
    return value


class Display:
    """Xvfb, with openbox managing its windows when asked; `name` is the display's, ":N".
    The helper holds them until its standard input closes, so they go with the test even when
    the test is killed. A display that does not come up ends the test with the helper's
    message."""

    def __init__(self, env=None, window_manager=False):
        args = [os.path.join(HERE, "x-server.sh")] + (["--window-manager"] if window_manager else [])
        self.process = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.name = self.process.stdout.readline().strip()
        if not self.name:
            message = self.process.stderr.read().strip()
            self.process.wait()
            raise SystemExit(message or "x-server.sh: no display")

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def visible_windows(title, env):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                       env=env, capture_output=True, text=True)
    return r.stdout.split()


def window(title, env, seconds):
    """The id of the first visible window of exactly that title, or None after the seconds."""
    return wait_for(lambda: (visible_windows(title, env) or [None])[0], seconds)


def window_gone(title, env, seconds=PATIENCE):
    """Returns once no window of exactly that title shows; Timeout when one still does."""
    wait_until(lambda: not visible_windows(title, env), f"the window {title!r} going", seconds)


def descendants(node):
    out = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            out.append(child)
            out.extend(descendants(child))
    return out


# libatspi gives a program 0.8 s to answer each call; on a loaded two-core machine the program
# may not be scheduled that soon, and the caller then counts the object as gone: Orca says
# nothing of it, a test's read fails. Orca and the tests wait as long as a person would.
ATSPI_CALL_MS = 10_000
ATSPI_STARTUP_MS = 15_000


def patient_atspi():
    """Makes this process's AT-SPI calls wait ATSPI_CALL_MS for an answer."""
    from gi.repository import Atspi
    Atspi.set_timeout(ATSPI_CALL_MS, ATSPI_STARTUP_MS)


def find_frame():
    """The main window in the accessibility tree, or None while it is not there."""
    import pyatspi  # only once the caller's session is set: it connects on import
    patient_atspi()
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "tavro-puzzle":
            for j in range(app.childCount):
                frame = app.getChildAtIndex(j)
                if frame is not None and frame.name == "Tavro Puzzle":
                    return frame
    return None


def where(h):
    """How a holder's place is read out."""
    return f"Row {h // 4 + 1}, column {h % 4 + 1}"


# Orca starts only while no other Orca of the same user runs anywhere on the machine: it looks
# with `pgrep -u UID -x orca`, whatever display, D-Bus session or home the other one has, and
# otherwise prints "Another screen reader process is already running" and exits, so a second
# session of one user stays silent. A test that listens to Orca therefore runs as a user of its
# own when it may (as root, or with sudo that asks no password): an unused uid with its own
# home, runtime and temporary folders, made for the run and removed afterwards with every
# process of that uid. Without those rights the Orca tests of one user take turns.
OWN_UIDS = range(1_950_000_000, 1_950_000_200)  # above what useradd, subuids and systemd give out
OWN_USER = "TAVRO_ORCA_USER"  # set in the run as the user of its own: the folder it lives in
# Names in the abstract socket namespace hold a uid or a turn: they go with their process.
TURN = f"\0tavro-orca-turn-{os.getuid()}"
TURN_WAIT = 1800
_turn = None


def orca_alone(kept=()):
    """Makes sure the Orca this test script starts is the only one of its user; the script calls
    it first. As root or with sudo it runs the script again as a user of its own, on copies of
    every argument that names a file or folder, and exits with that run's status; `kept` names
    environment variables that name files the run writes, which are copied back. Otherwise it
    returns once no other Orca test of this user runs, and fails when another Orca does."""
    if os.environ.get(OWN_USER):
        _end_with_caller(os.environ[OWN_USER])
        return
    sudo = _root_or_sudo()
    if sudo is None:
        _take_turn()
        return
    uid, claim = _claim_uid()
    # Where the uid can reach it: a TMPDIR inside a private home is not.
    base = tempfile.gettempdir()
    if not all(os.stat(d).st_mode & 0o001 for d in _parents(base)):
        base = "/tmp"
    folder = tempfile.mkdtemp(prefix="tavro-orca-user-", dir=base)
    status = 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("orca_alone: ended by a signal"))
    try:
        status = _run_as(uid, sudo, folder, kept)
    finally:
        _sweep(uid, sudo, folder)
        claim.close()
    sys.exit(status)


def _parents(path):
    path = os.path.abspath(path)
    while True:
        yield path
        if path == "/":
            return
        path = os.path.dirname(path)


def _root_or_sudo():
    """The command prefix that runs a command as root, or None without the rights."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], stdin=subprocess.DEVNULL,
                                               capture_output=True).returncode == 0:
        return ["sudo", "-n"]
    return None


def _as_uid(uid):
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--"]


def _processes_of(uid):
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/status") as f:
                line = next(line for line in f if line.startswith("Uid:"))
        except (OSError, StopIteration):
            continue
        if int(line.split()[1]) == uid:
            found.append(int(pid))
    return found


def _claim_uid():
    """An id that no account, group or process has, held against other runs."""
    for uid in OWN_UIDS:
        try:
            pwd.getpwuid(uid)
            continue
        except KeyError:
            pass
        try:
            grp.getgrgid(uid)
            continue
        except KeyError:
            pass
        claim = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            claim.bind(f"\0tavro-orca-user-{uid}")
        except OSError:
            claim.close()
            continue
        if _processes_of(uid):  # left by a run that was killed
            claim.close()
            continue
        return uid, claim
    raise SystemExit(f"orca_alone: every user id from {OWN_UIDS.start} to {OWN_UIDS.stop - 1} "
                     "is taken")


def _run_as(uid, sudo, folder, kept):
    """Runs the script again as the uid, on copies it can read, and returns its status."""
    tree = os.path.dirname(os.path.dirname(HERE))
    script = os.path.abspath(sys.argv[0])
    src = os.path.join(folder, "src")
    for part in ("tests/support", "scripts/lib", "assets"):
        shutil.copytree(os.path.join(tree, part), os.path.join(src, part),
                        ignore=shutil.ignore_patterns("__pycache__"))
    own_script = os.path.join(src, os.path.relpath(script, tree))
    os.makedirs(os.path.dirname(own_script), exist_ok=True)  # a script outside tests/
    shutil.copy(script, own_script)
    args = []
    for i, arg in enumerate(sys.argv[1:]):
        if not os.path.exists(arg):
            args.append(arg)
            continue
        copy = os.path.join(folder, "input", str(i), os.path.basename(os.path.normpath(arg)))
        os.makedirs(os.path.dirname(copy))
        if os.path.isdir(arg):
            shutil.copytree(arg, copy)
        else:
            shutil.copy(arg, copy)
            # The game goes with its picture decoder, which it starts from its own folder.
            decoder = os.path.join(os.path.dirname(arg), "tavro-puzzle-decoder")
            if os.access(arg, os.X_OK) and os.path.exists(decoder):
                shutil.copy(decoder, os.path.dirname(copy))
        args.append(copy)
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": os.environ.get("LANG", "C.UTF-8"),
           OWN_USER: folder, "HOME": os.path.join(folder, "home"),
           "TMPDIR": os.path.join(folder, "tmp"), "XDG_RUNTIME_DIR": os.path.join(folder, "run"),
           "NSS_WRAPPER_PASSWD": os.path.join(folder, "passwd"),
           "NSS_WRAPPER_GROUP": os.path.join(folder, "group")}
    # An account that only the D-Bus daemons look up (see accounts); the accessibility bus's
    # configuration names root as well.
    with open(env["NSS_WRAPPER_PASSWD"], "w") as f:
        f.write(f"root:x:0:0:root:/root:/bin/sh\n"
                f"tavro-orca:x:{uid}:{uid}:Orca test:{env['HOME']}:/bin/sh\n")
    with open(env["NSS_WRAPPER_GROUP"], "w") as f:
        f.write(f"root:x:0:\ntavro-orca:x:{uid}:\n")
    for name in ("home", "tmp", "run", "kept"):
        os.makedirs(os.path.join(folder, name), mode=0o700)
    back = {}
    for name in kept:
        if os.environ.get(name):
            env[name] = os.path.join(folder, "kept", name)
            back[env[name]] = os.environ[name]
    subprocess.run(sudo + ["chown", "-R", f"{uid}:{uid}", folder], check=True)
    # Its standard input stays open while this process lives: the run ends when it closes.
    run = subprocess.Popen(sudo + _as_uid(uid) + ["env", "-i"] +
                           [f"{k}={v}" for k, v in env.items()] +
                           [sys.executable, own_script] + args, stdin=subprocess.PIPE, cwd="/")
    try:
        status = run.wait()
    finally:
        run.stdin.close()
        try:
            run.wait(30)
        except subprocess.TimeoutExpired:
            pass
    for inside, outside in back.items():
        copy = subprocess.run(sudo + ["cat", inside], capture_output=True)
        if copy.returncode == 0:
            with open(outside, "wb") as f:
                f.write(copy.stdout)
    return status


def _sweep(uid, sudo, folder):
    """Every process of the uid ended (what the run left: daemons speech-dispatcher and D-Bus
    started on their own), and its folder removed."""
    kill = [sys.executable, "-c", "import os, signal; os.kill(-1, signal.SIGKILL)"]
    subprocess.run(sudo + _as_uid(uid) + kill, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: not _processes_of(uid), PATIENCE):
        print(f"orca_alone: processes of uid {uid} still there: {_processes_of(uid)}")
    subprocess.run(sudo + ["rm", "-rf", "--one-file-system", folder])


def _end_with_caller(folder):
    """In the run as the user of its own: a signal, once the process that started it has gone,
    ends the run and its processes, then its folder goes too."""
    def watch():
        while os.read(0, 4096):
            pass
        orphaned.append(True)
        os.kill(os.getpid(), signal.SIGTERM)

    def remove():
        if orphaned:
            if os.getuid() in OWN_UIDS:  # every process of the uid is this run's
                os.kill(-1, signal.SIGKILL)
            shutil.rmtree(folder, ignore_errors=True)

    orphaned = []
    atexit.register(remove)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended: the test that started it has gone"))
    threading.Thread(target=watch, daemon=True).start()


def _take_turn():
    """Waits for the turn the Orca tests of a user without root take, and keeps it while the
    process lives; fails when an Orca of this user runs all the same."""
    global _turn
    _turn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)

    def take():
        try:
            _turn.bind(TURN)
            return True
        except OSError:
            return False

    if not take():
        print(f"orca_alone: without root or sudo this test runs no Orca beside another of its "
              f"user; waiting up to {TURN_WAIT // 60} min for the other Orca test to end",
              flush=True)
        if not wait_for(take, TURN_WAIT, step=0.5):
            raise SystemExit(f"orca_alone: another Orca test of this user still runs after "
                             f"{TURN_WAIT} s")
    others = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                            capture_output=True, text=True).stdout.split()
    if others:
        raise SystemExit(f"orca_alone: Orca already runs as this user (process {', '.join(others)})"
                         ", and a second Orca of a user does not start; run the test as root or "
                         "with sudo, which gives it a user of its own")


def accounts(env):
    """The environment with the run's own account known to the password database: a D-Bus
    daemon lets a client in only when it finds the client's user there."""
    if not env.get("NSS_WRAPPER_PASSWD"):
        return env
    return dict(env, LD_PRELOAD="libnss_wrapper.so")


class OrcaSession:
    """A desktop with Orca listening, for a script made alone with its Orca by orca_alone:
    Xvfb and openbox, a private D-Bus session with the accessibility bus, speech-dispatcher with
    a module that makes no sound, and Orca writing every utterance, key and command to its
    debug log line by line, which `lines` reads as it grows. `env` is the session's environment,
    for what the test starts in it with `start`; `close` ends all of it. Entered, it returns
    once Orca listens."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        self.orca = None
        self.log_path = os.path.join(work, "orca.log")
        self._log = None
        self._partial = b""
        self._lines = []

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, *_):
        self.close()

    def start(self, args, **kw):
        p = subprocess.Popen(args, env=kw.pop("env", self.env),
                             stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)
        self.procs.append(p)
        return p

    def open(self):
        try:
            self._open()
        except BaseException:
            self.close()
            raise

    def _open(self):
        self.env = self._private_env()
        display = Display(self.env, window_manager=True)
        self.procs.append(display.process)
        self.env["DISPLAY"] = display.name
        r, w = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", f"--address=unix:tmpdir={self.work}",
                    f"--print-address={w}"], pass_fds=(w,),
                   env=accounts(self.env))
        os.close(w)
        with os.fdopen(r) as f:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = f.readline().strip()
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   env=accounts(self.env))
        for schema, key in (("org.gnome.desktop.interface", "toolkit-accessibility"),
                            ("org.gnome.desktop.a11y.applications", "screen-reader-enabled")):
            subprocess.run(["gsettings", "set", schema, key, "true"], env=self.env, check=True)
        os.environ.update(self.env)  # pyatspi connects with these, on its import
        prefs = os.path.join(self.work, "orca")
        os.makedirs(prefs)
        # Orca loads this from its settings folder: its debug log written line by line, so that
        # the test can wait for a line rather than for Orca to exit; its calls as patient as
        # the test's.
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
            f.write("import orca.debug\n"
                    "if orca.debug.debugFile:\n"
                    "    orca.debug.debugFile.reconfigure(line_buffering=True)\n"
                    "from gi.repository import Atspi\n"
                    f"Atspi.set_timeout({ATSPI_CALL_MS}, {ATSPI_STARTUP_MS})\n")
        out = os.path.join(self.work, "orca.out")
        self.orca = self.start(["orca", "-u", prefs, f"--debug-file={self.log_path}"],
                               stdout=open(out, "w"), stderr=subprocess.STDOUT)

        def listening():
            if self.orca.poll() is not None:
                with open(out, errors="replace") as f:
                    raise SystemExit(f"Orca ended at once ({self.orca.returncode}): {f.read()}")
            return any("ORCA: Starting ATSPI registry." in line for line in self.lines())
        wait_until(listening, "Orca listening (its log saying \"Starting ATSPI registry\")")

    def _private_env(self):
        home = os.path.join(self.work, "home")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8",
               **{k: os.environ[k] for k in ("NSS_WRAPPER_PASSWD", "NSS_WRAPPER_GROUP")
                  if k in os.environ},
               "XDG_RUNTIME_DIR": os.path.join(self.work, "run"),
               "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local/share"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache")}
        for key in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        # Without a sound card speech-dispatcher stops answering, and Orca with it.
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        # Orca's log is what the tests read, so its speech goes to a module that makes no sound:
        # speech-dispatcher 0.11 crashes now and then when Orca cuts short speech whose audio
        # the server plays (the espeak-ng module's), and Orca then speaks no more.
        speechd = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(os.path.join(speechd, "modules"))
        with open(os.path.join(speechd, "speechd.conf"), "w") as f:
            f.write('DefaultModule silent\nAudioOutputMethod "alsa"\n'
                    'AddModule "silent" "sd_generic" "silent.conf"\n')
        with open(os.path.join(speechd, "modules", "silent.conf"), "w") as f:
            f.write('GenericExecuteSynth "true"\nGenericLanguage "en" "en" "utf-8"\n'
                    'AddVoice "en" "MALE1" "en"\n')
        return env

    def lines(self):
        """Every whole line Orca has logged so far."""
        if self._log is None:
            try:
                self._log = open(self.log_path, "rb")
            except FileNotFoundError:
                return self._lines
        self._partial += self._log.read()
        done, newline, self._partial = self._partial.rpartition(b"\n")
        if newline:
            self._lines.extend(done.decode(errors="replace").split("\n"))
        return self._lines

    def stop_orca(self):
        """Ends Orca as a person would, so that its log is complete."""
        if self.orca is not None and self.orca.poll() is None:
            self.orca.send_signal(signal.SIGTERM)
            try:
                self.orca.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                self.orca.kill()
                self.orca.wait()
        return self.lines()

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
