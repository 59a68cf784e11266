# The X display, the windows and the accessibility tree for the tests that drive the real
# program from Python. The display comes from x-server.sh, as the shell scripts' from their
# library: one way to start Xvfb and openbox, and one message when they do not come up.
import os
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def wait_for(condition, seconds, step=0.1):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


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


def window(title, env, seconds):
    """The id of the first visible window of exactly that title, or None after the seconds."""
    def find():
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           env=env, capture_output=True, text=True)
        return r.stdout.split()[0] if r.stdout.split() else None
    return wait_for(find, seconds)


def descendants(node):
    out = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            out.append(child)
            out.extend(descendants(child))
    return out


def find_frame():
    """The main window in the accessibility tree, or None while it is not there."""
    import pyatspi  # only once the caller's session is set: it connects on import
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
