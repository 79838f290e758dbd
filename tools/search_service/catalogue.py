"""The service's catalogue: tracks, artists, albums, user recordings, users and previews of
our own, read from a JSON file and checked once, with the lookups the methods need."""

import json
import os

DEFAULT_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "catalogue.json")

# The 42 search-language codes the client sends as "lang" ("all" is every language).
SEARCH_LANGUAGE_CODES = (
    "all", "ar", "eu", "bg", "ca", "zh", "hr", "cs", "da", "nl", "en", "et", "tl", "fi", "fr",
    "de", "el", "he", "hi", "hu", "id", "it", "ja", "kk", "ko", "ms", "no", "pl", "pt", "pa",
    "ro", "ru", "sr", "sk", "es", "sv", "ta", "te", "th", "tr", "uk", "vi")

# How a picture's URL is written in replies: the client asks for every picture under the
# same name with the extension ".png", keeping the query.
PICTURE_FORMS = ("jpg", "jpeg", "png", "jpg-query", "bare", "none")
PICTURE_SIZES = {"album": (300, 300), "artist": (200, 200), "user": (160, 160), "video": (160, 120)}
# The boxes the client shows a user's picture in on its 480 x 800 screen (its other screens
# scale them alike): beside a recording on a result page and on the profile page. Replies
# ask for the picture at that size, so that it fills its box instead of being fitted into
# it between white bars.
USER_PICTURE_SIZES = {"recording": (93, 98), "profile": (120, 160)}


class CatalogueError(Exception):
    pass


def _index(items, what):
    table = {}
    for item in items:
        if item["id"] in table:
            raise CatalogueError("%s %s appears twice" % (what, item["id"]))
        table[item["id"]] = item
    return table


class Catalogue:
    def __init__(self, data):
        self.service = data["service"]
        self.previews = data["previews"]
        self.artists = _index(data["artists"], "artist")
        self.albums = _index(data["albums"], "album")
        self.tracks = _index(data["tracks"], "track")
        self.users = _index(data["users"], "user")
        self.recordings = _index(data["recordings"], "recording")
        self.track_order = [track["id"] for track in data["tracks"]]
        self.users_by_name = {user["name"]: user for user in data["users"]}
        self._check()

    @classmethod
    def load(cls, path=DEFAULT_PATH):
        with open(path, encoding="utf-8") as f:
            return cls(json.load(f))

    def _check(self):
        def need(table, key, where):
            if key not in table:
                raise CatalogueError("%s names %r, which the catalogue lacks" % (where, key))

        for track in self.tracks.values():
            need(self.albums, track["album"], "track " + track["id"])
            if not track["artists"]:
                raise CatalogueError("track %s has no artist" % track["id"])
            for artist in track["artists"]:
                need(self.artists, artist, "track " + track["id"])
            if track.get("preview"):
                need(self.previews, track["preview"], "track " + track["id"])
            if track["lang"] not in SEARCH_LANGUAGE_CODES:
                raise CatalogueError("track %s has the unknown language %r" % (track["id"], track["lang"]))
            if not self.recordings_of_track(track["id"]):
                raise CatalogueError("track %s has no recording: result lists need one" % track["id"])
        for recording in self.recordings.values():
            need(self.tracks, recording["track"], "recording " + recording["id"])
            if not recording["users"]:
                raise CatalogueError("recording %s has no user" % recording["id"])
            for user in recording["users"]:
                need(self.users, user, "recording " + recording["id"])
            for key in ("full", "matched"):
                if recording.get(key):
                    need(self.previews, recording[key], "recording " + recording["id"])
        for user in self.users.values():
            for recording in user["playlist"]:
                need(self.recordings, recording, "playlist of " + user["id"])
        for item in list(self.albums.values()) + list(self.users.values()):
            if item.get("picture", "jpg") not in PICTURE_FORMS:
                raise CatalogueError("%s has the picture form %r" % (item["id"], item["picture"]))

    def recordings_of_track(self, track_id):
        return [r for r in self.recordings.values() if r["track"] == track_id]

    def search(self, search_type, lang):
        """(track, recording) pairs a search answers: every track of the language (all of
        them for "all"), each with its first recording; a grab finds one track only."""
        found = []
        for track_id in self.track_order:
            track = self.tracks[track_id]
            if lang == "all" or track["lang"] == lang:
                found.append((track, self.recordings_of_track(track_id)[0]))
        found = found[:int(self.service.get("max_results", 10))]
        return found[:1] if search_type == "grabbing" else found

    def playlist(self, user):
        return [(self.tracks[self.recordings[r]["track"]], self.recordings[r]) for r in user["playlist"]]

    def user_recordings(self, user):
        return [(self.tracks[r["track"]], r) for r in self.recordings.values() if user["id"] in r["users"]]

    def find_track(self, track_id, artist_name, track_name):
        """A buy-links lookup: by id when given, else by artist and track name."""
        if track_id:
            return self.tracks.get(track_id)
        for track_id in self.track_order:
            track = self.tracks[track_id]
            artists = [self.artists[a]["name"] for a in track["artists"]]
            if track["name"] == track_name and artist_name in artists:
                return track
        return None

    def picture_key(self, kind, item_id):
        """The catalogue item a picture URL names, or None."""
        table = {"album": self.albums, "artist": self.artists, "user": self.users}.get(kind)
        if table is not None:
            return table.get(item_id)
        if kind == "video":
            for track in self.tracks.values():
                for video in track.get("videos", []):
                    if video["id"] == item_id:
                        return video
        return None

    def preview_names(self):
        """Every preview file the catalogue refers to, by its URL name."""
        names = {}
        for track in self.tracks.values():
            if track.get("preview"):
                names["track-%s.mp3" % track["id"]] = track["preview"]
        for recording in self.recordings.values():
            for key in ("full", "matched"):
                if recording.get(key):
                    names["rec-%s-%s.mp3" % (recording["id"], key)] = recording[key]
        return names
