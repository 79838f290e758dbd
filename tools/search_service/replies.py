"""The service's reply documents: every method answers an XML document under the root
"brenvik", with the element and attribute names the client's readers look for."""

import urllib.parse
import xml.etree.ElementTree as ET

from catalogue import PICTURE_SIZES, USER_PICTURE_SIZES

DECLARATION = b'<?xml version="1.0" encoding="UTF-8"?>\n'
MESSAGE_ERROR_TYPES = ("error", "error_query", "error_busy")


def serialize(root):
    return DECLARATION + ET.tostring(root, encoding="unicode").encode("utf-8")


def _element(parent, name, attributes):
    element = ET.SubElement(parent, name) if parent is not None else ET.Element(name)
    for key, value in attributes:
        element.set(key, "%s" % value)
    return element


# What the "links" knob makes of the addresses that replies hand over: another scheme,
# or an http URL without a host.
LINK_FORMS = {"file": "file://", "nohost": "http://"}


class Urls:
    """Absolute URLs on this service for what a reply links to; with links="file" or
    "nohost" every one of them (pictures, videos, pages, the update package) names no http
    host, with links="https" the same host and port over https."""

    def __init__(self, base, links=None):
        self.base = base.rstrip("/")
        if links == "https":
            self.base = "https://" + self.base.split("://", 1)[1]
        elif links is not None:
            self.base = LINK_FORMS[links]

    def picture(self, kind, item_id, form="jpg", size=None):
        """The picture's URL in the form; with a size (width, height) it asks for that size,
        whatever the form."""
        path = "%s/pictures/%s/%s" % (self.base, kind, urllib.parse.quote(item_id))
        if form == "none":
            return ""
        query = "?size=%dx%d" % (size or PICTURE_SIZES[kind]) if size or form == "jpg-query" else ""
        if form == "bare":
            return path + query
        if form == "jpg-query":
            return path + ".jpg" + query
        return path + "." + form + query

    def preview(self, name):
        return "%s/previews/%s" % (self.base, name)

    def api(self, method, *pairs):
        query = "".join("&%s=%s" % (urllib.parse.quote(k, safe=""), urllib.parse.quote(v, safe=""))
                        for k, v in pairs)
        return "%s/v2/?method=%s%s" % (self.base, method, query)

    def page(self, *parts):
        return self.base + "/" + "/".join(urllib.parse.quote(part, safe="") for part in parts)


class Documents:
    def __init__(self, catalogue, urls):
        self.catalogue = catalogue
        self.urls = urls

    # Result lists: a page of tracks, each with its artists and one recording with its users.

    def _track(self, parent, track, recording):
        catalogue, urls = self.catalogue, self.urls
        album = catalogue.albums[track["album"]]
        video_url = urls.api("getTrackVideos", ("track_id", track["id"])) if "videos" in track else ""
        preview = urls.preview("track-%s.mp3" % track["id"]) if track.get("preview") else ""
        element = _element(parent, "track", [
            ("track_id", track["id"]), ("album_id", album["id"]), ("track_name", track["name"]),
            ("album_name", album["name"]), ("audio_preview_url", preview), ("video_url", video_url),
            ("album_primary_image", urls.picture("album", album["id"], album.get("picture", "jpg")))])
        artists = _element(element, "artists", [])
        for artist_id in track["artists"]:
            artist = catalogue.artists[artist_id]
            _element(artists, "artist", [
                ("artist_id", artist_id), ("artist_name", artist["name"]),
                ("artist_primary_image", urls.picture("artist", artist_id, artist.get("picture", "jpg")))])
        if recording is not None:
            recordings = _element(element, "recordings", [])
            full = urls.preview("rec-%s-full.mp3" % recording["id"]) if recording.get("full") else ""
            matched = urls.preview("rec-%s-matched.mp3" % recording["id"]) if recording.get("matched") else ""
            entry = _element(recordings, "recording", [
                ("recording_id", recording["id"]), ("full_url", full), ("matched_url", matched)])
            users = _element(entry, "users", [])
            for user_id in recording["users"]:
                user = catalogue.users[user_id]
                _element(users, "user", [
                    ("username", user["name"]),
                    ("user_primary_image", urls.picture("user", user_id, user.get("picture", "jpg"),
                                                        USER_PICTURE_SIZES["recording"]))])
        return element

    def track_page(self, found, search_id=None, form="list"):
        """A result page. Forms: "list" (tracks/track), "grouped" (tracks_grouped/
        track_name_group/artist_name_group/tracks/track), "single" (the first track
        alone, without recordings) and "empty" (records_end 0)."""
        root = _element(None, "brenvik", [])
        if search_id is not None:
            root.set("search_id", search_id)
        if form == "empty" or not found:
            for key in ("total_records", "records_start", "records_end"):
                root.set(key, "0")
            return serialize(root)
        if form == "single":
            root.set("total_records", "1")
            self._track(_element(root, "tracks", []), found[0][0], None)
            return serialize(root)
        root.set("total_records", str(len(found)))
        root.set("records_start", "1")
        root.set("records_end", str(len(found)))
        if form == "grouped":
            grouped = _element(root, "tracks_grouped", [])
            groups = {}
            for track, recording in found:
                artist = self.catalogue.artists[track["artists"][0]]["name"]
                if track["name"] not in groups:
                    groups[track["name"]] = (_element(grouped, "track_name_group", [("track_name", track["name"])]), {})
                name_group, artist_groups = groups[track["name"]]
                if artist not in artist_groups:
                    artist_group = _element(name_group, "artist_name_group", [("artist_name", artist)])
                    artist_groups[artist] = _element(artist_group, "tracks", [])
                self._track(artist_groups[artist], track, recording)
        else:
            tracks = _element(root, "tracks", [])
            for track, recording in found:
                self._track(tracks, track, recording)
        return serialize(root)

    # Server messages: an error reply carries its text on the root; a command rides in an
    # "error" child.

    @staticmethod
    def error_reply(text, persistence="serverMessage", message_type="error_query"):
        root = _element(None, "brenvik", [("message_type", message_type)])
        if text is not None:
            root.set("message_text", text)
        if persistence is not None:
            root.set("message_persistence", persistence)
        return serialize(root)

    @staticmethod
    def command_reply(command, text, url="", required=False):
        root = _element(None, "brenvik", [])
        error = _element(root, "error", [("type", command), ("display_text", text)])
        if url:
            error.set("url", url)
        error.set("required", "true" if required else "false")
        return serialize(root)

    # The user model's methods.

    def user_information(self, user):
        root = _element(None, "brenvik", [])
        _element(root, "user_information", [
            ("username", user["name"]),
            ("user_primary_image", self.urls.picture("user", user["id"], user.get("picture", "jpg"),
                                                     USER_PICTURE_SIZES["profile"])),
            ("homepage_url", self.urls.page("users", user["id"]))])
        return serialize(root)

    def buy_links(self, track):
        root = _element(None, "brenvik", [])
        links = _element(root, "buy_links", [])
        for link in track.get("buy", []) if track else [{"store": "", "store_name": "", "status": "not-found"}]:
            found = link["status"] != "not-found"
            _element(links, "buy_link", [
                ("url", self.urls.page("buy", link["store"], track["id"]) if found else ""),
                ("url_title", "Buy at " + link["store_name"] if found else ""),
                ("store", link["store"]), ("store_name", link["store_name"]), ("status", link["status"])])
        return serialize(root)

    def lyrics_link(self, track):
        root = _element(None, "brenvik", [])
        status = track.get("lyrics", "not-found") if track else "not-found"
        if status == "no-url":
            _element(root, "lyrics_link", [("status", "found")])
        elif status == "not-found":
            _element(root, "lyrics_link", [("url", ""), ("status", "not-found")])
        else:
            _element(root, "lyrics_link", [("url", self.urls.page("lyrics", track["id"])), ("status", status)])
        return serialize(root)

    def videos(self, track):
        root = _element(None, "brenvik", [])
        videos = _element(root, "videos", [])
        for video in track.get("videos", []):
            element = _element(videos, "video", [("video", self.urls.page("watch", video["id"]))] + [
                (key, video[key]) for key in ("title", "description", "created", "views_count",
                                              "rating_average", "duration") if key in video])
            if "thumbnails" in video:
                thumbnails = _element(element, "thumbnails", [])
                for thumbnail in video["thumbnails"]:
                    _element(thumbnails, "thumbnail", [
                        ("url", self.urls.picture("video", video["id"], "png")), ("time", thumbnail["time"])])
        return serialize(root)

    # The update check: an offer on the root's attributes, the grab limits and the feature
    # switches under "update_information".

    def update(self, offer, form, grab, features):
        root = _element(None, "brenvik", [])
        if form == "no-update":
            _element(root, "no-update", [])
        if form == "offer":
            for key in ("message_type", "message_text", "message_persistence", "message_id"):
                root.set(key, offer[key])
            root.set("message_url", self.urls.page("packages", offer["package"]))
        information = _element(root, "update_information", [])
        _element(information, "grab", [(key, grab[key]) for key in ("minimum_search_length", "maximum_search_length")
                                       if key in grab])
        for name in ("license_logo", "videos", "previews", "lyrics_search"):
            if name in features:
                _element(information, name, [("enabled", features[name])])
        return serialize(root)
