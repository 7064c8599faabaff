#!/usr/bin/env python3
"""Runs the demo on an X display of its own (Xvfb) as a user would: after the
gallery it shows a dialog, which takes Return on its OK button, and then a
plot window, which takes a right click; the demo must then end by itself.
Screenshots of the dialog and of the plot window go into the work directory.
Exits 77 (skipped) when Xvfb, xdotool, xwd or ImageMagick is missing.

usage: check_display.py tordll_demo work_dir
"""
import os
import shutil
import subprocess
import sys
import time

SKIP = 77


def need(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        sys.exit(SKIP)


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)


def wait_for_window(env, name, seconds, demo):
    end = time.time() + seconds
    while time.time() < end:
        found = xdotool(env, "search", "--onlyvisible", "--name", name).stdout.split()
        if found:
            return found[0]
        if demo.poll() is not None:
            return None
        time.sleep(0.5)
    return None


def screenshot(env, path):
    xwd = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True)
    subprocess.run(["convert", "xwd:-", path], input=xwd.stdout)


def geometry(env, window):
    values = {}
    for line in xdotool(env, "getwindowgeometry", "--shell", window).stdout.splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.isdigit() else value
    return values


def main():
    demo_program, work = sys.argv[1], sys.argv[2]
    need("Xvfb", "xdotool", "xwd", "convert")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, TOR_SOFT_DISPLAY="x11")
    env.pop("TOR_DEMO_HEADLESS", None)
    demo = subprocess.Popen([demo_program, os.path.join(work, "out")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    failed = []
    try:
        dialog = wait_for_window(env, "tordll demo", 600, demo)
        if not dialog:
            failed.append("the dialog did not appear")
        else:
            time.sleep(1)
            screenshot(env, os.path.join(work, "dialog.png"))
            g = geometry(env, dialog)
            xdotool(env, "mousemove", str(g["X"] + g["WIDTH"] // 2), str(g["Y"] + 10))
            xdotool(env, "key", "Return")
            plot = wait_for_window(env, "TORVEK", 60, demo)
            if not plot:
                failed.append("the plot window did not appear after OK")
            else:
                time.sleep(1)
                screenshot(env, os.path.join(work, "plot.png"))
                g = geometry(env, plot)
                xdotool(env, "mousemove", str(g["X"] + g["WIDTH"] // 2), str(g["Y"] + g["HEIGHT"] // 2))
                xdotool(env, "click", "3")
        try:
            output, _ = demo.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            demo.kill()
            output, _ = demo.communicate()
            failed.append("the demo did not end after the right click")
        print(output)
        if demo.returncode not in (0, None) and not failed:
            failed.append("the demo ended with status %d" % demo.returncode)
        if "display: the plot is on the screen" not in output and not failed:
            failed.append("the demo did not report the plot window")
    finally:
        if demo.poll() is None:
            demo.kill()
        server.terminate()
        server.wait()
    for f in failed:
        print("FAIL " + f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
