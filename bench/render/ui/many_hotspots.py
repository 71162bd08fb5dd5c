#!/usr/bin/env python3
"""3,000 hotspots in one scene, on the whole viewer: frames a second while the
view is dragged round.

Makes a copy of the installed demo story with COUNT extra door hotspots in its
first scene (spread evenly over the sphere at the demo doors' distance), runs
each viewer given on a private 1280x720 Xvfb with that story, waits for the
scene image and two seconds more, then drags the view round with xdotool for
DRAG_S seconds (the button held, the mouse moved back and forth every 10 ms)
and counts the frames it presents meanwhile (its debug lines "frame N
presented"), and the CPU time its main thread spent a frame meanwhile (from
/proc: what the frame costs the thread that is its bound, less disturbed by
a busy machine than the frames a second).
Rounds interleave the builds; the figures are medians, with the load average
beside them.

    many_hotspots.py --viewer build/rel/src/app/viewer360 [--viewer OTHER/viewer360]
                     --demo-data DIR [--count 3000] [--rounds 5] [--keep DIR]

DIR is a data folder holding the demo story as its download leaves it
(`make_demo_content install CONTENT demo-story DIR BASE_URL`). `--keep DIR`
writes the story copy there and stops (for screen.sh or perf).
Needs Xvfb and xdotool.
"""
import argparse
import math
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1280, 720
STORY = "demo-story"
SETTLE_S = 2.0
DRAG_S = 4.0

DOOR = (
    "<hotspot><row>{id}</row><id>{id}</id><mediaId>1</mediaId><title>Door {n}</title><description></description>"
    "<type>1</type><popup>0</popup><popup_text></popup_text><downloadURL></downloadURL><targetMediaId>2</targetMediaId>"
    "<icon_scale>1</icon_scale><auto_open>0</auto_open><looping>0</looping><polygon></polygon><polygon_rgba>"
    "</polygon_rgba><is_dynamic>0</is_dynamic><fade_in_start>0</fade_in_start><fade_in_duration>0</fade_in_duration>"
    "<fade_out_start>0</fade_out_start><fade_out_duration>0</fade_out_duration><x_color>#e04040</x_color>"
    "<title_font>1</title_font><title_color>#ffffff</title_color><title_size>1</title_size><title_bg>#1e2228"
    "</title_bg><title_bg_alpha>0.85</title_bg_alpha><additional_data></additional_data><required>0</required>"
    "<x>{x:.4f}</x><y>{y:.4f}</y><z>{z:.4f}</z><body_bg>#1e2228</body_bg><body_bg_alpha>0.97</body_bg_alpha>"
    "<body_color>#ffffff</body_color><hotspot_style>0</hotspot_style><pause_other_media>0</pause_other_media>"
    "<custom_icon_path>door.png</custom_icon_path><icon_color></icon_color><open_position></open_position></hotspot>"
)


def make_story(demo_data, out, count):
    """A data folder with the demo story, COUNT doors added to its first scene."""
    shutil.copytree(demo_data, out, dirs_exist_ok=True)
    path = os.path.join(out, "Zarn360Data", "Users", STORY, "Story.xml")
    with open(path, encoding="utf-8") as f:
        xml = f.read()
    first_id = max(int(i) for i in re.findall(r"<hotspot><row>\d+</row><id>(\d+)</id>", xml)) + 1
    radius = 1.73  # the demo doors' distance
    doors = []
    for n in range(count):
        # A Fibonacci spiral: every door its own place, evenly over the sphere.
        y = 1.0 - 2.0 * (n + 0.5) / count
        r = math.sqrt(max(0.0, 1.0 - y * y))
        a = n * math.pi * (3.0 - math.sqrt(5.0))
        doors.append(DOOR.format(id=first_id + n, n=n + 1, x=radius * r * math.cos(a), y=radius * y,
                                 z=radius * r * math.sin(a)))
    xml = xml.replace("</hotspotList>", "\n".join(doors) + "\n</hotspotList>", 1)
    total = len(re.findall(r"<hotspot>", xml))
    xml = re.sub(r"<hotspotCount>\d+</hotspotCount>", "<hotspotCount>%d</hotspotCount>" % total, xml, count=1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(xml)


def free_display():
    for n in range(150, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    raise SystemExit("no free display")


def main_thread_seconds(pid):
    """CPU time (user and system) of the process's main thread so far."""
    with open("/proc/%d/task/%d/stat" % (pid, pid)) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def one_round(viewer, data, work):
    """Frames presented a second while the view is dragged round for DRAG_S
    seconds, and the main thread's CPU milliseconds a frame meanwhile."""
    n = free_display()
    display = ":%d" % n
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(50):
            if os.path.exists("/tmp/.X11-unix/X%d" % n):
                break
            time.sleep(0.1)
        env = dict(os.environ, DISPLAY=display, VIEWER_LOG_LEVEL="debug")
        log_path = os.path.join(work, "run.log")
        config = tempfile.mkdtemp(dir=work)
        with open(log_path, "w") as log:
            proc = subprocess.Popen([viewer, "--data-dir", data, "--config-dir", config, "--story", STORY],
                                    env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            # The scene shown (its image set), then a moment for its first frames.
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline:
                with open(log_path) as f:
                    if "scene image shown" in f.read():
                        break
                time.sleep(0.2)
            time.sleep(SETTLE_S)
            xdo = lambda *a: subprocess.run(["xdotool"] + [str(x) for x in a], env=env, check=True)
            with open(log_path) as f:
                before = len(re.findall(r"frame \d+ presented", f.read()))
            xdo("mousemove", WIDTH // 4, HEIGHT // 2, "mousedown", 1)
            cpu_start = main_thread_seconds(proc.pid)
            start = time.monotonic()
            step = 0
            while time.monotonic() - start < DRAG_S:
                # Back and forth across half the window, a step every 10 ms.
                phase = (step % 100) / 100.0
                x = WIDTH // 4 + int((WIDTH // 2) * (1.0 - abs(2.0 * phase - 1.0)))
                xdo("mousemove", x, HEIGHT // 2 + int(40 * math.sin(step / 15.0)))
                step += 1
                time.sleep(0.01)
            elapsed = time.monotonic() - start
            cpu = main_thread_seconds(proc.pid) - cpu_start
            with open(log_path) as f:
                after = len(re.findall(r"frame \d+ presented", f.read()))
            xdo("mouseup", 1)
            return (after - before) / elapsed, cpu * 1e3 / max(after - before, 1)
        finally:
            os.killpg(proc.pid, signal.SIGINT)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", action="append", default=[])
    parser.add_argument("--demo-data", required=True)
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--keep")
    args = parser.parse_args()
    if args.keep:
        make_story(args.demo_data, args.keep, args.count)
        print("story with %d more doors in %s" % (args.count, args.keep))
        return
    if not args.viewer:
        raise SystemExit("give --viewer")
    work = tempfile.mkdtemp(prefix="many-hotspots-")
    try:
        data = os.path.join(work, "data")
        make_story(args.demo_data, data, args.count)
        rates = {v: [] for v in args.viewer}
        cpus = {v: [] for v in args.viewer}
        loads = []
        for r in range(args.rounds):
            order = args.viewer[r % len(args.viewer):] + args.viewer[:r % len(args.viewer)]
            for v in order:
                rate, cpu = one_round(v, data, work)
                rates[v].append(rate)
                cpus[v].append(cpu)
                loads.append(os.getloadavg()[0])
                print("round %d %s: %.1f frames a second, main thread %.1f ms of CPU a frame (load %.1f)"
                      % (r + 1, v, rate, cpu, loads[-1]), flush=True)
        for v in args.viewer:
            print("%s: median %.1f frames a second (%.1f-%.1f), main thread %.1f ms a frame (%.1f-%.1f)"
                  % (v, statistics.median(rates[v]), min(rates[v]), max(rates[v]), statistics.median(cpus[v]),
                     min(cpus[v]), max(cpus[v])))
        if len(args.viewer) == 2:
            ratios = [a / b for a, b in zip(rates[args.viewer[0]], rates[args.viewer[1]])]
            print("ratio first/second: median %.2f (%.2f-%.2f)" % (statistics.median(ratios), min(ratios), max(ratios)))
            cpu_ratios = [a / b for a, b in zip(cpus[args.viewer[0]], cpus[args.viewer[1]])]
            print("main thread CPU a frame, first/second: median %.2f (%.2f-%.2f)"
                  % (statistics.median(cpu_ratios), min(cpu_ratios), max(cpu_ratios)))
        print("load %.1f-%.1f" % (min(loads), max(loads)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
