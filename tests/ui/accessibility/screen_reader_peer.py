"""The launcher's windows as a screen reader sees them.

Has the accessibility bus started on the session bus it runs in, starts the probe given as
the first argument and, through AT-SPI alone (pyatspi), reads the names, roles, states
and the progress value of the launcher's buttons, progress bar, link and popups, and
presses them through their "click" action, as a screen reader's user would. The probe
reports every request it receives on its standard output; that is how the peer learns
what a press did besides what the accessibility tree shows.

Exit status: 0 passed, 1 failed, 77 skipped (the accessibility bus did not start).
"""

import os
import queue
import signal
import subprocess
import sys
import threading
import time

from gi.repository import Gio, GLib

SKIPPED = 77
TIMEOUT = 20.0

CHECK_FAILED = ("An error occurred while trying to check whether Orvanta Zentrivo has been "
                "installed in you PC. Please try again.")
DOWNLOAD_FAILED = ("An error occurred while downloading Zentrivo installer. Please check "
                   "network connection and try again. Or visit")
LAUNCH_FAILED = "An error occurred while trying to Launch."
DOWNLOADING = "Downloading Zentrivo Installer"
LINK = "Orvanta Zentrivo Download Page"


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=TIMEOUT):
    """Polls condition until it gives a true value. An object that went away while the
    condition read it (the toolkit destroys popups as we look) counts as not yet."""
    deadline = time.monotonic() + timeout
    problem = ""
    while True:
        try:
            value = condition()
        except GLib.Error as error:
            value, problem = None, " (last error: %s)" % error.message
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what + problem)
        time.sleep(0.05)


def start_accessibility_bus():
    """Returns the address of the accessibility bus, or skips.

    Asking the session bus for it starts the bus launcher (D-Bus activation of at-spi2-core's
    service), which starts the bus; both end with the session bus.
    """
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    problem = "no address"
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, GLib.VariantType("(s)"),
                                      Gio.DBusCallFlags.NONE, 5000, None)
            address = reply.unpack()[0]
            if address:
                return address
        except GLib.Error as error:
            problem = error.message
        time.sleep(0.2)
    print("SKIPPED: the accessibility bus did not start:", problem)
    sys.exit(SKIPPED)


class Probe:
    """The probe process and the lines it reports."""

    def __init__(self, path):
        self.process = subprocess.Popen([path], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def expect(self, line, timeout=TIMEOUT):
        """The next reported line must be line (or, with a callable, satisfy it)."""
        try:
            got = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure("the probe did not report %r" % (line,))
        ok = line(got) if callable(line) else got == line
        if not ok:
            raise Failure("the probe reported %r, expected %r" % (got, line))
        return got

    def expect_silence(self, seconds):
        try:
            got = self.lines.get(timeout=seconds)
        except queue.Empty:
            return
        raise Failure("the probe reported %r, expected nothing" % got)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()


class Reader:
    """The probe's application as AT-SPI shows it, read afresh every time."""

    def __init__(self, pyatspi, pid):
        self.pyatspi = pyatspi
        self.app = wait_for("the probe on the accessibility bus", lambda: self._find_app(pid))

    def _find_app(self, pid):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    def _walk(self, node):
        # What the reader library keeps of earlier answers must not hide changes. (Turning
        # its cache off instead makes the library hang here.)
        if node == self.app:
            node.clearCache()
        yield node
        try:
            children = [child for child in node if child is not None]
        except GLib.Error:
            return  # gone while we looked
        for child in children:
            yield from self._walk(child)

    def states(self, node):
        node.clearCache()
        return {self.pyatspi.stateToString(s) for s in node.getState().getStates()}

    def showing(self, role, name):
        """Every object on screen with this role and name."""
        found = []
        for node in self._walk(self.app):
            try:
                if (node.getRoleName() == role and node.name == name
                        and "showing" in self.states(node)):
                    found.append(node)
            except GLib.Error:
                pass  # gone while we looked
        return found

    def one(self, role, name, within=None):
        def look():
            nodes = self.showing(role, name)
            if within is not None:
                nodes = [n for n in nodes if self.inside(n, within)]
            return nodes[0] if len(nodes) == 1 else None
        return wait_for("exactly one %s %r on screen" % (role, name), look)

    def gone(self, role, name):
        wait_for("the %s %r to go" % (role, name), lambda: not self.showing(role, name))

    @staticmethod
    def inside(node, ancestor):
        parent = node.parent
        while parent is not None:
            if parent == ancestor:
                return True
            parent = parent.parent
        return False

    @staticmethod
    def press(node):
        # The bridge answers before it passes the action on, so the answer is always yes:
        # whether the press did anything shows in the probe's reports and in the tree.
        node.queryAction().doAction(0)


def check_button(reader, button, enabled):
    """A push button offering one action, "click", enabled or not."""
    states = reader.states(button)
    expected = {"showing", "visible", "focusable"}
    if enabled:
        expected |= {"enabled", "sensitive"}
    missing = expected - states
    if missing:
        raise Failure("%r lacks %s (has %s)" % (button.name, sorted(missing), sorted(states)))
    if not enabled and states & {"enabled", "sensitive"}:
        raise Failure("%r is not shown disabled: %s" % (button.name, sorted(states)))
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if names != ["click"]:
        raise Failure("%r offers actions %s" % (button.name, names))


def wait_enabled(reader, node, enabled):
    want = "enabled" if enabled else "disabled"
    wait_for("%r to be %s" % (node.name, want),
             lambda: ("enabled" in reader.states(node)) == enabled)


def check_popup_and_retry(reader, probe):
    """The failed check: a dialog named by its message, Try again pressed."""
    dialog = reader.one("dialog", CHECK_FAILED)
    try_again = reader.one("push button", "TryAgain", within=dialog)
    check_button(reader, try_again, enabled=True)
    check_button(reader, reader.one("push button", "Cancel", within=dialog), enabled=True)
    # The main window's close button: named, and disabled while the check runs.
    check_button(reader, reader.one("push button", "Close"), enabled=False)

    reader.press(try_again)
    probe.expect("check retried")
    reader.gone("dialog", CHECK_FAILED)
    wait_enabled(reader, reader.one("push button", "Close"), True)


def check_cancelled_download(reader, probe):
    """Update shows the progress popup at 42 %; the panel's buttons refuse while it runs;
    its Cancel ends the download and the panel is usable again."""
    start = reader.one("push button", "Start")
    update = reader.one("push button", "Update")
    check_button(reader, start, enabled=True)
    check_button(reader, update, enabled=True)

    reader.press(update)
    probe.expect("download 1 requested")
    dialog = reader.one("dialog", DOWNLOADING)
    bar = reader.one("progress bar", "", within=dialog)
    value = bar.queryValue()
    wait_for("the progress value 42", lambda: value.currentValue == 42)
    if (value.minimumValue, value.maximumValue) != (0, 100):
        raise Failure("progress range %s..%s" % (value.minimumValue, value.maximumValue))

    check_button(reader, start, enabled=False)
    check_button(reader, update, enabled=False)
    check_button(reader, reader.one("push button", "Close"), enabled=False)
    reader.press(start)
    probe.expect_silence(1.0)  # a disabled button's press does nothing

    cancel = reader.one("push button", "Cancel", within=dialog)
    check_button(reader, cancel, enabled=True)
    reader.press(cancel)
    probe.expect("download cancelled")
    reader.gone("dialog", DOWNLOADING)
    wait_enabled(reader, start, True)
    wait_enabled(reader, update, True)
    wait_enabled(reader, reader.one("push button", "Close"), True)


def check_failed_download(reader, probe):
    """A failed download: the error popup with its message and the download-page link."""
    reader.press(reader.one("push button", "Update"))
    probe.expect("download 2 requested")
    dialog = reader.one("dialog", DOWNLOAD_FAILED)
    link = reader.one("link", LINK, within=dialog)
    check_button(reader, link, enabled=True)
    reader.press(link)
    probe.expect(lambda line: line.startswith("link opened https://")
                 and line.endswith("/consumer-storage/zentrivo/"))
    reader.press(reader.one("push button", "Cancel", within=dialog))
    reader.gone("dialog", DOWNLOAD_FAILED)
    wait_enabled(reader, reader.one("push button", "Update"), True)


def check_failed_start(reader, probe):
    reader.press(reader.one("push button", "Start"))
    probe.expect("start requested")
    dialog = reader.one("dialog", LAUNCH_FAILED)
    if reader.showing("link", LINK):
        raise Failure("a failed start offers the download link")
    reader.press(reader.one("push button", "Cancel", within=dialog))
    reader.gone("dialog", LAUNCH_FAILED)
    wait_enabled(reader, reader.one("push button", "Start"), True)


def check_close(reader, probe):
    reader.press(reader.one("push button", "Close"))
    probe.expect("exit")
    status = probe.process.wait(TIMEOUT)
    if status != 0:
        raise Failure("the probe ended with status %d" % status)


def main():
    address = start_accessibility_bus()
    # The probe and the reader both use this bus, whatever an X property left by another
    # run may say.
    os.environ["AT_SPI_BUS_ADDRESS"] = address
    os.environ.pop("NO_AT_BRIDGE", None)
    import pyatspi

    probe = Probe(sys.argv[1])
    try:
        probe.expect("ready")
        reader = Reader(pyatspi, probe.process.pid)
        for step in (check_popup_and_retry, check_cancelled_download, check_failed_download,
                     check_failed_start, check_close):
            step(reader, probe)
            print("passed:", step.__name__)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        probe.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
