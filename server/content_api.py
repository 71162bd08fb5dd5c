"""The content server's API over a content folder, for content_server.py.

Serves what the viewer asks a content server for: the client look-up, the
sign-in ("api/login"), the story list, story documents, thumbnails, zip
addresses and archives (with byte ranges), scene videos and media files, the
branding template and logo, the analytics upload and a connectivity probe
page. Each client has its own base address, <origin>/c/<client>/. Passwords
are kept as salted PBKDF2-SHA256 hashes only. Standard library only.

The folder holds content.json (tools/demo_content writes the demo one) and the
files it names, all relative to the folder; nothing outside it is served.
"""

import hashlib
import hmac
import json
import os
import re
import urllib.parse

PBKDF2_ITERATIONS = 100_000
SAFE_SEGMENT = re.compile(r"^[A-Za-z0-9._-]{1,128}$")
PROBE_PAGE = b"<!doctype html>\n<html><head><title>probe</title></head><body>ok</body></html>\n"
# A story's media files go out as what they are: a web page named by a URL
# hotspot must reach the viewer's web view as a page, which refuses anything
# it would have to download. Fixed here rather than read from the system's
# type list, which a minimal machine lacks.
MEDIA_TYPES = {
    ".html": "text/html; charset=utf-8", ".htm": "text/html; charset=utf-8", ".css": "text/css",
    ".js": "text/javascript", ".json": "application/json", ".png": "image/png", ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg", ".gif": "image/gif", ".svg": "image/svg+xml", ".webp": "image/webp",
    ".mp3": "audio/mpeg", ".ogg": "audio/ogg", ".wav": "audio/wav", ".mp4": "video/mp4", ".webm": "video/webm",
}


def media_type(name):
    """The content type of a media file by its name's extension; octet-stream when unknown."""
    return MEDIA_TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream")


def hash_password(password, salt=None, iterations=PBKDF2_ITERATIONS):
    salt = salt if salt is not None else os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations)
    return {"salt": salt.hex(), "hash": digest.hex(), "iterations": iterations}


def password_matches(record, password):
    try:
        salt = bytes.fromhex(record["salt"])
        expected = bytes.fromhex(record["hash"])
        iterations = int(record["iterations"])
    except (KeyError, ValueError, TypeError):
        return False
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations)
    return hmac.compare_digest(digest, expected)


class ContentApi:
    def __init__(self, folder, pins):
        self.folder = os.path.realpath(folder)
        with open(os.path.join(self.folder, "content.json"), "r", encoding="utf-8") as handle:
            self.content = json.load(handle)
        self.pins = pins  # scheme -> public key hex of that listener ("" for http)
        self.uploads = 0

    # -- helpers -----------------------------------------------------------

    def file_in_folder(self, relative):
        """The absolute path of a content file, or None when it would leave the folder."""
        if not isinstance(relative, str) or not relative:
            return None
        full = os.path.realpath(os.path.join(self.folder, relative))
        if not full.startswith(self.folder + os.sep) or not os.path.isfile(full):
            return None
        return full

    @staticmethod
    def origin(handler):
        host = handler.headers.get("Host") or "127.0.0.1:%d" % handler.server.server_address[1]
        return "%s://%s" % (handler.server.scheme, host)

    def client_base(self, handler, client):
        return "%s/c/%s/" % (self.origin(handler), urllib.parse.quote(client, safe=""))

    def story_address(self, handler, client, story_id):
        return self.client_base(handler, client) + "story/" + story_id

    # -- dispatch ----------------------------------------------------------

    def handle(self, handler, method, path, query_fields, form_fields):
        """Answers a request; returns False when the path is not part of the API."""
        parts = [urllib.parse.unquote(p) for p in path.split("/")[1:]]
        if path == "/probe":
            handler.send_bytes(200, PROBE_PAGE, "text/html; charset=utf-8")
            return True
        if len(parts) == 2 and parts[0] == "lookup":
            self.lookup(handler, parts[1])
            return True
        if len(parts) == 5 and parts[:3] == ["storage", "app", "stories_zip"] and method in ("GET", "HEAD"):
            return self.archive(handler, parts[3], parts[4])
        if len(parts) == 4 and parts[:3] == ["storage", "app", "stories_zip"] and method in ("GET", "HEAD"):
            # The viewer's server form names the archive without its story folder.
            for story_id in self.content.get("stories", {}):
                if self.has_archive(story_id, parts[3]):
                    return self.archive(handler, story_id, parts[3])
            handler.send_bytes(404, b"not found", "text/plain")
            return True
        if len(parts) >= 3 and parts[0] == "c":
            client = self.content.get("clients", {}).get(parts[1])
            if client is None:
                handler.send_bytes(404, b'{"error":"No client"}', "application/json")
                return True
            return self.client_route(handler, method, parts[1], client, parts[2:], query_fields, form_fields)
        return False

    def lookup(self, handler, name):
        if name not in self.content.get("clients", {}):
            handler.send_bytes(200, b'{"message":"No client"}', "application/json")
            return
        pin = self.pins.get(handler.server.scheme, "")
        reply = {"server": self.client_base(handler, name), "public_key": pin, "storage_key": pin,
                 "message": "success", "type": "client"}
        handler.send_json(200, reply)

    def client_route(self, handler, method, name, client, rest, query_fields, form_fields):
        if rest == ["api", "login"] and method == "POST":
            self.login(handler, client, dict(form_fields))
            return True
        if len(rest) == 3 and rest[:2] == ["api", "userStories"] and method == "GET":
            self.user_stories(handler, name, client, rest[2])
            return True
        if len(rest) == 3 and rest[:2] == ["api", "storyXML"] and method == "GET":
            story = self.story_of(client, rest[2])
            full = self.file_in_folder(story.get("xml")) if story else None
            if full is None:
                handler.send_bytes(404, b"not found", "text/plain")
                return True
            # Documents carry absolute addresses; the folder keeps them relative to this server.
            with open(full, "r", encoding="utf-8") as handle:
                text = handle.read()
            text = text.replace("{{base}}", self.client_base(handler, name)).replace("{{origin}}", self.origin(handler))
            handler.send_bytes(200, text.encode("utf-8"), "application/xml")
            return True
        if rest == ["api", "clientData"] and method == "GET":
            template = dict(client.get("template", {}))
            template.setdefault("type", "success")
            handler.send_json(200, template)
            return True
        if rest == ["api", "analyticsApp", "analyticsSessionsEventsApp"] and method == "POST":
            self.uploads += 1
            handler.send_json(200, {"message": "success"})
            return True
        if len(rest) >= 2 and rest[0] == "story":
            story = self.story_of(client, rest[1])
            if story is None:
                handler.send_bytes(404, b"not found", "text/plain")
                return True
            if rest[2:] == ["zip"]:
                archive = story.get("zip", {}).get(dict(query_fields).get("resolution", ""), story.get("zip_default"))
                if not archive:
                    handler.send_json(200, {"success": "/failed"})
                    return True
                url = "%s/storage/app/stories_zip/%s/%s" % (self.origin(handler), rest[1], os.path.basename(archive))
                handler.send_json(200, {"success": url})
                return True
            if rest[2:] == ["thumb"]:
                return self.send_content_file(handler, story.get("thumb"), "image/png")
            if len(rest) == 4 and rest[2] in ("media", "videos"):
                files = story.get(rest[2], {})
                return self.send_content_file(handler, files.get(rest[3]), media_type(rest[3]))
            if len(rest) == 5 and rest[2] == "videos":
                # A scene video per resolution: videos/<resolution>/<name>.
                files = story.get("scene_videos", {}).get(rest[3], {})
                relative = files.get(rest[4]) if isinstance(files, dict) else None
                return self.send_content_file(handler, relative, "video/mp4")
            handler.send_bytes(404, b"not found", "text/plain")
            return True
        if "/".join(rest) == client.get("template", {}).get("logo"):
            return self.send_content_file(handler, client.get("logo_file"), "image/png")
        handler.send_bytes(404, b"not found", "text/plain")
        return True

    def story_of(self, client, story_id):
        if story_id not in client.get("stories", []):
            return None
        return self.content.get("stories", {}).get(story_id)

    def login(self, handler, client, form):
        name = form.get("name", "")
        password = form.get("password", "")
        if not name and not password:
            handler.send_json(200, {"error": "Username and Password are Missing"})
        elif not name:
            handler.send_json(200, {"error": "Username is Missing"})
        elif not password:
            handler.send_json(200, {"error": "Password is Missing"})
        else:
            account = client.get("accounts", {}).get(name)
            if account is None:
                # Spend the same work as a real check, so a name is not told by the time taken.
                password_matches({"salt": "00", "hash": "00", "iterations": PBKDF2_ITERATIONS}, password)
                handler.send_json(200, {"error": "Wrong Name"})
            elif not password_matches(account.get("password", {}), password):
                handler.send_json(200, {"error": "Wrong password"})
            else:
                handler.send_json(200, {"message": "success", "id": account["id"], "name": name})

    def user_stories(self, handler, name, client, user_id):
        for account in client.get("accounts", {}).values():
            if account.get("id") == user_id:
                stories = account.get("stories", [])
                if not stories:
                    handler.send_json(200, {"error": "no stories"})
                else:
                    handler.send_json(200, {"success": [self.story_address(handler, name, s) for s in stories]})
                return
        handler.send_json(200, {"error": "no stories"})

    def has_archive(self, story_id, file_name):
        story = self.content.get("stories", {}).get(story_id, {})
        return SAFE_SEGMENT.match(file_name) is not None and any(
            os.path.basename(a) == file_name for a in story.get("zip", {}).values())

    def archive(self, handler, story_id, file_name):
        story = self.content.get("stories", {}).get(story_id)
        if story is None or not SAFE_SEGMENT.match(file_name):
            handler.send_bytes(404, b"not found", "text/plain")
            return True
        for archive in story.get("zip", {}).values():
            if os.path.basename(archive) == file_name:
                return self.send_content_file(handler, archive, "application/zip")
        handler.send_bytes(404, b"not found", "text/plain")
        return True

    def send_content_file(self, handler, relative, content_type):
        full = self.file_in_folder(relative) if relative else None
        if full is None:
            handler.send_bytes(404, b"not found", "text/plain")
            return True
        handler.send_file_with_ranges(full, content_type)
        return True
