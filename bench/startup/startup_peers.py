#!/usr/bin/env python3
"""Process start to the first frame of an 8192x4096 panorama: the viewer
(`--story` of a one-scene story, on Xvfb) against Pannellum and Photo Sphere
Viewer in Chromium on the same Xvfb and the same Mesa GL.

Both sides are timed from just before exec. Ours ends at the first frame the
viewer presents after it set the scene image (its debug lines "scene image
shown: ..." then "frame N presented"), less the player's 0.5 s set-up delay;
a peer's ends when its page, on the first requestAnimationFrame after the
viewer's own "load" (Pannellum) or "ready" (Photo Sphere Viewer) event, asks
the local http server for /done. Rounds interleave the sides and rotate which
goes first; the figures are medians, with the load average beside them.

    startup_peers.py --build build/rel --peers DIR [--rounds 7] [--before OLD/viewer360]

DIR holds node_modules with pannellum and @photo-sphere-viewer/core
(`npm install pannellum @photo-sphere-viewer/core` there: it brings three); Chromium is
Debian's `chromium` (bench/README.md).
"""
import argparse
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SET_UP_DELAY_S = 0.5
WIDTH, HEIGHT = 1280, 720
STORY_ID = "startup-pano"

STORY_XML = """<?xml version="1.0" encoding="utf-8"?>
<export>
  <document><version>1.5</version><exportDateTime>2027-01-01 10:00</exportDateTime></document>
  <author><id>1</id><firstName>Bench</firstName><secondName>Mark</secondName><company>viewer360</company><authorVisible>1</authorVisible></author>
  <appStyle><color>#142440</color></appStyle>
  <story>
    <id>1</id><title>Start-up</title><description>One 8192x4096 scene.</description>
    <startingMedia>1</startingMedia><videoControls>1</videoControls>
    <created>2027-01-01 10:00</created><updated>2027-01-01 10:00</updated><published>1</published>
    <storyURL>http://127.0.0.1:9/c/demo/story/{id}/play</storyURL>
    <sceneCount>1</sceneCount>
    <sceneList>
      <scene><row>1</row><id>1</id><title>PANORAMA</title><description></description><type>IMAGE</type><downloadURL>http://127.0.0.1:9/c/demo/story/{id}/media/pano.jpg</downloadURL></scene>
    </sceneList>
    <mediaCount>0</mediaCount><mediaList></mediaList>
    <hotspotCount>0</hotspotCount><hotspotList></hotspotList>
  </story>
</export>
"""

PANNELLUM_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="/node_modules/pannellum/build/pannellum.css">
<script src="/node_modules/pannellum/build/pannellum.js"></script>
<style>html,body,#v{margin:0;width:100%;height:100%}</style></head><body><div id="v"></div>
<script>
const viewer = pannellum.viewer('v', {type: 'equirectangular', panorama: '/pano.jpg', autoLoad: true,
                                       showControls: false});
viewer.on('load', () => requestAnimationFrame(() => fetch('/done')));
viewer.on('error', e => fetch('/failed?' + encodeURIComponent(e)));
</script></body></html>
"""

PSV_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="/node_modules/@photo-sphere-viewer/core/index.css">
<script type="importmap">{"imports": {"three": "@THREE@",
  "@photo-sphere-viewer/core": "/node_modules/@photo-sphere-viewer/core/index.module.js"}}</script>
<style>html,body,#v{margin:0;width:100%;height:100%}</style></head><body><div id="v"></div>
<script type="module">
import { Viewer } from '@photo-sphere-viewer/core';
const viewer = new Viewer({container: 'v', panorama: '/pano.jpg', navbar: false, loadingTxt: ''});
viewer.addEventListener('ready', () => requestAnimationFrame(() => fetch('/done')), {once: true});
viewer.addEventListener('panorama-error', e => fetch('/failed'));
</script></body></html>
"""


class Server:
    """Serves the pages, the peers' files and the panorama; notes /done."""

    def __init__(self, root):
        self.root = root
        self.done = threading.Event()
        self.done_at = None
        self.failed = None
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **k):
                super().__init__(*a, directory=server.root, **k)

            def log_message(self, *a):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def do_GET(self):
                if self.path.startswith("/done") or self.path.startswith("/failed"):
                    if self.path.startswith("/done"):
                        server.done_at = time.monotonic()
                    else:
                        server.failed = self.path
                    server.done.set()
                    self.send_response(204)
                    self.end_headers()
                    return
                super().do_GET()

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()


def kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def time_viewer(viewer, data_dir, config_dir, env):
    """Seconds from exec to the first frame presented with the scene image."""
    env = dict(env, VIEWER_LOG_LEVEL="debug")
    shutil.rmtree(config_dir, ignore_errors=True)
    os.makedirs(config_dir)
    start = time.monotonic()
    process = subprocess.Popen([viewer, "--data-dir", data_dir, "--config-dir", config_dir, "--story", STORY_ID],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, start_new_session=True)
    shown = False
    end = None
    deadline = start + 60
    try:
        for raw in process.stderr:
            line = raw.decode("utf-8", "replace")
            if "scene image shown:" in line:
                shown = True
            elif shown and line.rstrip().endswith(" presented"):
                end = time.monotonic()
                break
            if time.monotonic() > deadline:
                break
    finally:
        kill_group(process)
    if end is None:
        raise RuntimeError("the viewer showed no frame of the panorama")
    return end - start


def time_peer(page, server, chromium, profile_root, env):
    """Seconds from exec to the peer's first frame after its load/ready event."""
    profile = tempfile.mkdtemp(dir=profile_root)
    server.done.clear()
    server.done_at = server.failed = None
    url = "http://127.0.0.1:%d/%s" % (server.port, page)
    args = [chromium, "--no-sandbox", "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
            "--disable-extensions", "--disable-sync", "--disable-background-networking",
            "--disable-component-update", "--password-store=basic", "--use-gl=angle", "--use-angle=gl",
            "--ignore-gpu-blocklist", "--window-position=0,0", "--window-size=%d,%d" % (WIDTH, HEIGHT),
            "--app=" + url]
    start = time.monotonic()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                               start_new_session=True)
    try:
        if not server.done.wait(60) or server.failed:
            raise RuntimeError("%s showed no panorama (%s)" % (page, server.failed))
    finally:
        kill_group(process)
        shutil.rmtree(profile, ignore_errors=True)
    return server.done_at - start


def load_average():
    return os.getloadavg()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a RelWithDebInfo build with VIEWER_BENCH=ON")
    parser.add_argument("--peers", required=True, help="the folder whose node_modules holds the peers")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--display", default=":97")
    parser.add_argument("--before", help="another viewer360 binary (an earlier build) timed as a fourth side")
    args = parser.parse_args()
    if args.rounds < 5:
        parser.error("at least 5 rounds")
    build = os.path.abspath(args.build)
    viewer = os.path.join(build, "src/app/viewer360")
    writer = os.path.join(build, "bench/render/write_panorama")

    work = tempfile.mkdtemp(prefix="startup-peers-")
    xvfb = None
    try:
        web = os.path.join(work, "web")
        os.makedirs(web)
        os.symlink(os.path.join(os.path.abspath(args.peers), "node_modules"), os.path.join(web, "node_modules"))
        pano = os.path.join(web, "pano.jpg")
        subprocess.run([writer, pano], check=True)
        # Photo Sphere Viewer's own copy of three when npm nested one, else the top-level one.
        three = "/node_modules/@photo-sphere-viewer/core/node_modules/three/build/three.module.js"
        if not os.path.exists(os.path.join(web, three.lstrip("/"))):
            three = "/node_modules/three/build/three.module.js"
        for name, text in (("pannellum.html", PANNELLUM_PAGE), ("psv.html", PSV_PAGE.replace("@THREE@", three))):
            with open(os.path.join(web, name), "w") as out:
                out.write(text)
        story = os.path.join(work, "data", "Zarn360Data", "Users", STORY_ID)
        os.makedirs(os.path.join(story, "media", "Scene"))
        os.makedirs(os.path.join(work, "data", "Zarn360Data", "ClientLogos"))
        with open(os.path.join(story, "Story.xml"), "w") as out:
            out.write(STORY_XML.format(id=STORY_ID))
        shutil.copy(pano, os.path.join(story, "media", "Scene", "pano.jpg"))

        xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=args.display, LIBGL_ALWAYS_SOFTWARE="1")
        env.pop("WAYLAND_DISPLAY", None)
        server = Server(web)

        sides = {
            "ours": lambda: time_viewer(viewer, os.path.join(work, "data"), os.path.join(work, "config"), env)
            - SET_UP_DELAY_S,
            "pannellum": lambda: time_peer("pannellum.html", server, args.chromium, work, env),
            "psv": lambda: time_peer("psv.html", server, args.chromium, work, env),
        }
        if args.before:
            before = os.path.abspath(args.before)
            sides["before"] = lambda: time_viewer(before, os.path.join(work, "data"), os.path.join(work, "config"),
                                                  env) - SET_UP_DELAY_S
        order = list(sides)
        # One unmeasured round warms the page cache for every side alike.
        for name in order:
            sides[name]()
        times = {name: [] for name in order}
        loads = []
        for r in range(args.rounds):
            loads.append(load_average())
            for name in order[r % len(order):] + order[:r % len(order)]:
                times[name].append(sides[name]())
            print("round %d: %s (load %.1f)" % (r + 1, ", ".join("%s %.0f ms" % (n, times[n][-1] * 1000) for n in order),
                                                 loads[-1]), flush=True)
        medians = {name: statistics.median(values) for name, values in times.items()}
        ratios_each_round = [times["ours"][i] / min(times["pannellum"][i], times["psv"][i]) for i in range(args.rounds)]
        faster = min(("pannellum", "psv"), key=lambda n: medians[n])
        print("ours_ms %.0f (less the %.0f ms set-up delay)" % (medians["ours"] * 1000, SET_UP_DELAY_S * 1000))
        print("pannellum_ms %.0f psv_ms %.0f faster %s" % (medians["pannellum"] * 1000, medians["psv"] * 1000, faster))
        if args.before:
            print("before_ms %.0f (ours over it %.2f)" % (medians["before"] * 1000, medians["ours"] / medians["before"]))
        print("ratio %.2f (per-round median %.2f, %.2f-%.2f) load %.1f-%.1f" %
              (medians["ours"] / medians[faster], statistics.median(ratios_each_round), min(ratios_each_round),
               max(ratios_each_round), min(loads), max(loads)))
    finally:
        if xvfb:
            kill_group(xvfb)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
