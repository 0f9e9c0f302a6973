#!/usr/bin/env python3
"""Plays a demo walkthrough on the X display in $DISPLAY (normally Xvfb, see scripts/demo.sh).

usage: demo_steps.py STEPS [--log FAKE_STORE_LOG] [--shots DIR]

One step a line; blank lines and text after " #" or a leading "#" are ignored:
  wait SECONDS               sleep
  click X Y                  left click at screen pixel X, Y
  doubleclick X Y            two left clicks there in quick succession
  type TEXT                  type TEXT as key presses (\\n Return, \\t Tab, \\\\ backslash)
  key COMBO                  one key with modifiers, X key names: Return, ctrl+a, shift+Tab
  await COUNT TIMEOUT REGEX  wait until COUNT new lines of the fake store's request log
                             (lines after the previous await) match REGEX; fail after TIMEOUT s
  shot FILE                  save the whole screen as FILE (in --shots DIR when relative)

Input goes through the XTEST extension via ctypes (libX11, libXtst), screenshots through
ImageMagick's `import`. Stops at the first failing step with its line number.
"""

import ctypes
import os
import re
import subprocess
import sys
import time

SPECIAL = {" ": "space", "\n": "Return", "\t": "Tab", "-": "minus", ".": "period", ",": "comma",
           "'": "apostrophe", "/": "slash", "&": "ampersand", ":": "colon", "!": "exclam", "?": "question"}
SHIFTED = set("&:!?") | set("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}


class StepError(Exception):
    pass


class Display:
    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise StepError("cannot open the X display %r" % os.environ.get("DISPLAY"))

    def _flush(self, pause=0.03):
        self.x11.XFlush(self.display)
        time.sleep(pause)

    def _keycode(self, name):
        keysym = self.x11.XStringToKeysym(name.encode())
        code = self.x11.XKeysymToKeycode(self.display, keysym) if keysym else 0
        if not code:
            raise StepError("no key named %r" % name)
        return code

    def click(self, x, y, times=1):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self._flush(0.1)
        for _ in range(times):
            self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
            self._flush()
            self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
            self._flush()

    def press(self, name, modifiers=()):
        held = [self._keycode(MODIFIERS[m]) for m in modifiers]
        code = self._keycode(name)
        for m in held:
            self.xtst.XTestFakeKeyEvent(self.display, m, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        for m in reversed(held):
            self.xtst.XTestFakeKeyEvent(self.display, m, 0, 0)
        self._flush()

    def type(self, text):
        for ch in text:
            name = SPECIAL.get(ch, ch.lower() if ch.isalpha() else ch)
            self.press(name, ("shift",) if ch in SHIFTED else ())


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def strip_comment(line):
    line = line.strip()
    if line.startswith("#"):
        return ""
    return re.split(r"\s+#", line, maxsplit=1)[0].strip()


def run(steps_path, log_path, shots_dir):
    display = Display()
    log_seen = 0
    with open(steps_path, encoding="utf-8") as steps:
        lines = steps.read().splitlines()
    for number, raw in enumerate(lines, start=1):
        line = strip_comment(raw)
        if not line:
            continue
        command, _, rest = line.partition(" ")
        rest = rest.strip()
        try:
            if command == "wait":
                time.sleep(float(rest))
            elif command == "click":
                x, y = (int(v) for v in rest.split())
                display.click(x, y)
            elif command == "doubleclick":
                x, y = (int(v) for v in rest.split())
                display.click(x, y, times=2)
            elif command == "type":
                display.type(unescape(rest))
            elif command == "key":
                *mods, name = rest.split("+")
                if any(m not in MODIFIERS for m in mods):
                    raise StepError("unknown modifier in %r" % rest)
                display.press(name, mods)
            elif command == "await":
                count, timeout, pattern = rest.split(None, 2)
                log_seen = await_requests(log_path, log_seen, int(count), float(timeout), re.compile(pattern))
            elif command == "shot":
                target = rest if os.path.isabs(rest) else os.path.join(shots_dir, rest)
                subprocess.run(["import", "-window", "root", target], check=True)
                print("demo_steps: saved %s" % target, flush=True)
            else:
                raise StepError("unknown step %r" % command)
        except (StepError, ValueError, re.error, subprocess.CalledProcessError) as error:
            raise StepError("%s:%d: %s" % (steps_path, number, error)) from None


def await_requests(log_path, seen, count, timeout, pattern):
    """Waits for `count` matching log lines after line `seen`; returns the line number after the last match."""
    if not log_path:
        raise StepError("await needs --log")
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(log_path, encoding="utf-8", errors="replace") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            lines = []
        matched = [i for i in range(seen, len(lines)) if pattern.search(lines[i])]
        if len(matched) >= count:
            return matched[count - 1] + 1
        if time.monotonic() > deadline:
            raise StepError("%d of %d requests matching %r after %gs" % (len(matched), count, pattern.pattern,
                                                                         timeout))
        time.sleep(0.2)


def main(argv):
    args = argv[1:]
    log_path, shots_dir, steps = None, os.getcwd(), None
    while args:
        arg = args.pop(0)
        if arg == "--log" and args:
            log_path = args.pop(0)
        elif arg == "--shots" and args:
            shots_dir = args.pop(0)
        elif arg in ("-h", "--help"):
            print(__doc__)
            return 0
        elif steps is None and not arg.startswith("-"):
            steps = arg
        else:
            print("demo_steps: unexpected argument %r (see --help)" % arg, file=sys.stderr)
            return 2
    if steps is None:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        run(steps, log_path, shots_dir)
    except (StepError, OSError) as error:
        print("demo_steps: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
