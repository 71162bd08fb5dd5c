"""Writes the demo content of the local content server: one client ("demo")
with its branding template and logo, a demo account and an account without
stories, and three small stories (documents, thumbnails, archives for four
resolutions; demo-city with a video scene per resolution and an archive
without it, demo-forest with archives that lack its icon). Everything is
generated here; nothing is taken from elsewhere.
Pictures are PNG, written with zlib; the archives with zipfile.
"""

import json
import os
import struct
import zipfile
import zlib

from content_api import hash_password

DEMO_CLIENT = "demo"
DEMO_USER = "demo"
DEMO_PASSWORD = "demo360"  # the demo account's password; only its hash is written

STORIES = [
    ("demo-harbour", "Harbour walk", (40, 90, 160)),
    ("demo-forest", "Forest trail", (40, 130, 60)),
    ("demo-city", "City lights", (150, 60, 120)),
]


def png(width, height, pixel):
    """A PNG of width x height RGB pixels, pixel(x, y) -> (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    return png_from_rows(width, height, bytes(rows))


def png_from_rows(width, height, rows):
    """A PNG from filtered RGB rows (each row: filter byte 0, then width * 3 bytes)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")


def gradient(colour, width, height):
    """A shaded chequer of 32-pixel tiles, built a row at a time (fast enough for 2048 x 1024)."""
    r, g, b = colour
    rows = bytearray()
    for y in range(height):
        shade = 0.5 + 0.5 * (y / max(1, height - 1))
        tiles = []
        for band in (0.85, 1.0):
            tiles.append(bytes((int(r * shade * band), int(g * shade * band), int(b * shade * band))) * 32)
        row = bytearray()
        for tile in range((width + 31) // 32):
            row += tiles[(tile + y // 32) % 2]
        rows.append(0)
        rows += row[:width * 3]
    return png_from_rows(width, height, bytes(rows))


def logo_png():
    def pixel(x, y):
        if 10 <= y < 110 and (10 <= x < 110):
            return (255, 140, 0)  # the mark
        if 130 <= x < 310 and 45 <= y < 75:
            return (255, 255, 255)  # the word bar
        return (20, 36, 64)

    return png(320, 120, pixel)


RESOLUTIONS = (("720", 768), ("1080", 1024), ("1440", 1536), ("2160", 2048))
# demo-city has a video scene and an archive without it; demo-forest's
# archives lack its icon, which the download then fetches on its own.
VIDEO_STORY = "demo-city"
ICONLESS_STORY = "demo-forest"


def placeholder_mp4(resolution):
    """An MP4 file-type box and a marker: the bytes a scene video download
    moves, not a playable video (nothing here encodes video)."""
    return b"\x00\x00\x00\x18ftypisom\x00\x00\x02\x00isomiso2" + ("demo video " + resolution).encode("ascii")


def story_xml(story_id, title, scene_file):
    video = story_id == VIDEO_STORY
    zips = "".join(
        "      <zip_{res}>{{{{origin}}}}/storage/app/stories_zip/{sid}/{sid}_{res}.zip</zip_{res}>\n".format(res=res, sid=story_id)
        for res, _ in RESOLUTIONS)
    video_scene = ""
    no_videos = ""
    if video:
        files = "".join(
            "<file_{res}>{{{{base}}}}story/{sid}/videos/{res}/scene2.mp4</file_{res}>".format(res=res, sid=story_id)
            for res, _ in RESOLUTIONS)
        video_scene = """      <scene>
        <row>2</row><id>2</id><title>{title} by night</title><type>VIDEO</type>
        <downloadURL>{{{{base}}}}story/{sid}/videos/1080/scene2.mp4</downloadURL>
        <files>{files}</files>
      </scene>
""".format(title=title, sid=story_id, files=files)
        no_videos = "    <zip_novideos>{{{{origin}}}}/storage/app/stories_zip/{sid}/{sid}_novideos.zip</zip_novideos>\n".format(
            sid=story_id)
    return """<?xml version="1.0" encoding="utf-8"?>
<export>
  <document><version>1.5</version><exportDateTime>2026-12-01 10:00</exportDateTime></document>
  <author><id>1</id><firstName>Demo</firstName><secondName>Author</secondName><authorVisible>1</authorVisible></author>
  <story>
    <id>{number}</id>
    <title>{title}</title>
    <description>A generated demo story.</description>
    <startingMedia>1</startingMedia>
    <videoControls>0</videoControls>
    <storyURL>{{{{base}}}}story/{sid}/play</storyURL>
    <sceneCount>{count}</sceneCount>
    <sceneList>
      <scene>
        <row>1</row><id>1</id><title>{title}</title><type>IMAGE</type>
        <downloadURL>{{{{base}}}}story/{sid}/media/{scene}</downloadURL>
        <downloadThumbURL>{{{{base}}}}story/{sid}/thumb</downloadThumbURL>
      </scene>
{video_scene}    </sceneList>
    <mediaList>
      <media><row>1</row><id>101</id><type>image</type><downloadURL>{{{{base}}}}story/{sid}/media/icon.png</downloadURL></media>
    </mediaList>
    <hotspotCount>1</hotspotCount>
    <hotspotList>
      <hotspot><id>1</id><mediaId>1</mediaId><title>Welcome</title><type>3</type><popup_text>Welcome to {title}</popup_text><x>0</x><y>0</y><z>-2</z></hotspot>
    </hotspotList>
    <mediaCount>1</mediaCount>
    <availableResolutions>
{zips}    </availableResolutions>
{no_videos}  </story>
</export>
""".format(sid=story_id, number=[entry[0] for entry in STORIES].index(story_id) + 1, title=title,
           scene=scene_file, count=2 if video else 1, video_scene=video_scene,
           zips=zips, no_videos=no_videos)


def write(folder, relative, data):
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data)


# Raised whenever what generate() writes changes, so a content folder an
# older version wrote is written again.
DEMO_VERSION = 2


def is_current(folder):
    """The folder holds demo content of this version."""
    try:
        with open(os.path.join(folder, "content.json"), "r", encoding="utf-8") as handle:
            return json.load(handle).get("demo_version") == DEMO_VERSION
    except (OSError, ValueError):
        return False


def generate(folder, password=DEMO_PASSWORD):
    """Writes the demo content into `folder` (created when missing)."""
    os.makedirs(folder, exist_ok=True)
    stories = {}
    icon = png(32, 32, lambda x, y: (255, 255, 255) if abs(x - 16) + abs(y - 16) < 12 else (0, 0, 0))
    for story_id, title, colour in STORIES:
        base = "stories/" + story_id + "/"
        write(folder, base + "story.xml", story_xml(story_id, title, "scene1.png").encode("utf-8"))
        write(folder, base + "thumb.png", gradient(colour, 320, 180))
        write(folder, base + "scene1.png", gradient(colour, 1024, 512))
        write(folder, base + "icon.png", icon)
        archives = {}
        scene_videos = {}
        variants = list(RESOLUTIONS) + ([("novideos", 1024)] if story_id == VIDEO_STORY else [])
        for resolution, width in variants:
            name = base + story_id + "_" + resolution + ".zip"
            path = os.path.join(folder, name)
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
                archive.writestr("Scene/scene1.png", gradient(colour, width, width // 2))
                if story_id == VIDEO_STORY and resolution != "novideos":
                    archive.writestr("Scene/scene2.mp4", placeholder_mp4(resolution))
                if story_id != ICONLESS_STORY:
                    archive.writestr("Media/icon.png", icon)
                archive.writestr("page.html", "<!DOCTYPE html><html><body>" + title + "</body></html>")
            archives[resolution] = name
            if story_id == VIDEO_STORY and resolution != "novideos":
                video = base + "videos/" + resolution + "/scene2.mp4"
                write(folder, video, placeholder_mp4(resolution))
                scene_videos[resolution] = {"scene2.mp4": video}
        stories[story_id] = {
            "scene_videos": scene_videos,
            "title": title,
            "xml": base + "story.xml",
            "thumb": base + "thumb.png",
            "media": {"scene1.png": base + "scene1.png", "icon.png": base + "icon.png"},
            "zip": archives,
            "zip_default": archives["1080"],
        }
    write(folder, "clients/demo/logo.png", logo_png())
    template = {
        "id": 1, "guid": "demo-template-1", "name": "Demo Client", "address": "1 Demo Street",
        "contact_person": "Demo Person", "phone": "+00 000 000", "email": "demo@localhost",
        "logo": "storage/app/logos/demo.png", "logo_type": 1, "subdomain": "demo",
        "created_at": "2026-12-01 10:00:00", "updated_at": "2026-12-01 10:00:00", "status": "1",
        "language_id": "en", "tarq": 0, "_virtual": 1, "h5p": 1, "translation": 0, "ra": 0, "active": 1,
        "color_primary": "#142440", "color_primary_text": "#FFFFFF", "color_secondary": "#FF8C00",
        "color_secondary_text": "#142440", "message": "Client data", "type": "success",
    }
    content = {
        "demo_version": DEMO_VERSION,
        "clients": {
            DEMO_CLIENT: {
                "template": template,
                "logo_file": "clients/demo/logo.png",
                "stories": [s[0] for s in STORIES],
                "accounts": {
                    DEMO_USER: {"id": "u-demo-1", "password": hash_password(password), "stories": [s[0] for s in STORIES]},
                    "nostories": {"id": "u-demo-2", "password": hash_password(password), "stories": []},
                },
            }
        },
        "stories": stories,
    }
    write(folder, "content.json", json.dumps(content, indent=1).encode("utf-8"))
    return folder
