"""Each method's reply, read the way the client's readers read it: the element and
attribute names they look for, the forms of a result page, the server messages, the
update offer with its switches, and the pictures, previews and package behind the URLs."""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

import support

# The names the readers look for.
TRACK = ["track_id", "album_id", "track_name", "album_name", "audio_preview_url", "video_url", "album_primary_image"]
ARTIST = ["artist_id", "artist_name", "artist_primary_image"]
RECORDING = ["recording_id", "full_url", "matched_url"]
USER = ["username", "user_primary_image"]
VIDEO = ["video", "title", "description", "created", "views_count", "rating_average", "duration"]
BUY_LINK = ["url", "url_title", "store", "store_name", "status"]
OFFER = ["message_type", "message_text", "message_persistence", "message_id", "message_url"]
ERROR_TYPES = ("error", "error_query", "error_busy")


def document(body):
    if not body.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'):
        raise AssertionError("no XML declaration: %r" % body[:40])
    return ET.fromstring(body)


def failed_reply(root):
    return root.tag != "brenvik" or root.find("error") is not None or root.get("message_type") in ERROR_TYPES


def attributes(element, names):
    extra = set(element.attrib) - set(names)
    if extra:
        raise AssertionError("%s carries attributes no reader reads: %s" % (element.tag, extra))
    return {name: element.get(name, "") for name in names}


def read_track_list(root):
    """The track-list reader: None for a failed list, else the page with its tracks."""
    if failed_reply(root):
        return None
    page = {"search_id": root.get("search_id", ""), "total_records": int(root.get("total_records", "0")),
            "records_end": root.get("records_end"), "tracks": []}
    if page["records_end"] is not None and int(page["records_end"]) == 0 and root.get("records_start") is not None:
        return page
    grouped = root.find("tracks_grouped")
    if grouped is not None:
        elements = [t for g in grouped.findall("track_name_group") for a in g.findall("artist_name_group")
                    for ts in a.findall("tracks") for t in ts.findall("track")]
    else:
        elements = [t for ts in root.findall("tracks") for t in ts.findall("track")]
    for element in elements:
        track = attributes(element, TRACK)
        artists = element.find("artists")
        if artists is None or not artists.findall("artist"):
            return None
        track["artists"] = [attributes(a, ARTIST) for a in artists.findall("artist")]
        recordings = element.find("recordings")
        if recordings is None or not recordings.findall("recording"):
            return None
        recording = recordings.findall("recording")[0]
        track["recording"] = attributes(recording, RECORDING)
        users = recording.find("users")
        if users is None or not users.findall("user"):
            return None
        track["recording"]["users"] = [attributes(u, USER) for u in users.findall("user")]
        page["tracks"].append(track)
    return page


def read_single_track(root):
    if failed_reply(root):
        return None
    if root.get("total_records") == "0":
        return []
    tracks = root.find("tracks")
    if tracks is None:
        return None
    track = tracks.find("track")
    if track is None:
        return []
    artists = track.find("artists")
    if artists is None or not artists.findall("artist"):
        return None
    return [attributes(track, TRACK)]


def server_message(root):
    """The pending message a failed reply leaves: (command, text, url, forced), or None."""
    if root.tag != "brenvik":
        return None
    if root.get("message_type") in ERROR_TYPES:
        return root.get("message_persistence", ""), root.get("message_text", ""), "", False
    error = root.find("error")
    if error is None:
        return None
    return (error.get("type", ""), error.get("display_text", ""), error.get("url", ""),
            error.get("required", "")[:1] in ("t", "T"))


def picture_url(url):
    """The client's picture-URL rule: the file name's extension becomes ".png" (added when
    it has none); host and query stay."""
    parts = urllib.parse.urlsplit(url)
    folder, _, name = parts.path.rpartition("/")
    stem = name.rsplit(".", 1)[0] if "." in name else name
    return urllib.parse.urlunsplit((parts.scheme, parts.netloc, folder + "/" + stem + ".png", parts.query, ""))


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError("not a PNG")
    return struct.unpack(">II", data[16:24])


class Searches(support.ServiceTestCase):
    def search(self, search_type="singing", lang="all", **options):
        body = support.upload(60, counted=not options.get("streamed"))
        status, _, body = self.post_upload(body, "method=search&type=%s&lang=%s" % (search_type, lang), **options)
        self.assertEqual(status, 200, body)
        return document(body)

    def test_singing_search_answers_a_page_of_every_track(self):
        root = self.search()
        page = read_track_list(root)
        self.assertIsNotNone(page)
        self.assertRegex(page["search_id"], r"^\d{6}-[0-9a-f]{8}$")
        self.assertEqual(page["total_records"], 10)
        self.assertEqual((root.get("records_start"), root.get("records_end")), ("1", "10"))
        tracks = page["tracks"]
        self.assertEqual([t["track_id"] for t in tracks], ["t%d" % i for i in range(1, 11)])
        first = tracks[0]
        self.assertEqual((first["track_name"], first["album_name"], first["artists"][0]["artist_name"]),
                         ("Paper Boats", "Lanterns Over Water", "The Paper Lanterns"))
        self.assertEqual(first["recording"]["recording_id"], "r1")
        self.assertEqual(first["recording"]["users"][0]["username"], "melodia")
        base = "http://127.0.0.1:%d/" % self.port
        for url in [first["audio_preview_url"], first["video_url"], first["album_primary_image"],
                    first["recording"]["full_url"], first["recording"]["matched_url"]]:
            self.assertTrue(url.startswith(base), url)
        # Texts with markup characters and other scripts come back as they are.
        by_id = {t["track_id"]: t for t in tracks}
        self.assertEqual(by_id["t4"]["track_name"], "Ash & Ember")
        self.assertEqual(by_id["t4"]["album_name"], "Embers <Live>")
        self.assertEqual(by_id["t9"]["artists"][0]["artist_name"], 'Los Faroles "Azules"')
        self.assertEqual(by_id["t7"]["track_name"], "새벽 별")
        self.assertEqual([a["artist_id"] for a in by_id["t3"]["artists"]], ["ar2", "ar3"])
        self.assertEqual([u["username"] for u in by_id["t8"]["recording"]["users"]], ["melodia", "brummbär"])
        # Empty links stay present and empty: no preview, no video, no matched part.
        self.assertEqual((by_id["t8"]["audio_preview_url"], by_id["t2"]["video_url"]), ("", ""))
        self.assertEqual(by_id["t9"]["recording"]["matched_url"], "")

    def test_grabbing_finds_one_track_and_languages_filter(self):
        self.assertEqual([t["track_id"] for t in read_track_list(self.search("grabbing"))["tracks"]], ["t1"])
        self.assertEqual([t["track_id"] for t in read_track_list(self.search("singing", "ko"))["tracks"]], ["t7"])
        # A language without tracks: records_end 0, a success with no tracks.
        root = self.search("singing", "ja")
        self.assertEqual(read_track_list(root)["tracks"], [])
        self.assertEqual((root.get("total_records"), root.get("records_start"), root.get("records_end")),
                         ("0", "0", "0"))

    def test_search_by_id_in_another_language(self):
        search_id = self.search(streamed=True).get("search_id")
        status, _, body = self.request("/v2/?method=search&search_id=%s&lang=de" % search_id)
        self.assertEqual(status, 200)
        page = read_track_list(document(body))
        self.assertEqual((page["search_id"], [t["track_id"] for t in page["tracks"]]), (search_id, ["t5"]))
        self.assertEqual(self.last()["route"], "search.id")
        # A grab search asked again stays a grab.
        grab_id = self.search("grabbing").get("search_id")
        _, _, body = self.request("/v2/?method=search&search_id=%s&lang=en" % grab_id)
        self.assertEqual(len(read_track_list(document(body))["tracks"]), 1)

    def test_failed_searches_answer_error_documents(self):
        _, _, body = self.request("/v2/?method=search&search_id=000000-nothing&lang=de")
        root = document(body)
        self.assertIsNone(read_track_list(root))
        self.assertIsNone(read_single_track(root))
        command, text, url, forced = server_message(root)
        self.assertEqual((root.get("message_type"), command, url, forced), ("error_query", "serverMessage", "", False))
        self.assertIn("no longer available", text)
        message = server_message(self.search("singing", "xx"))
        self.assertIn("Unknown search language", message[1])
        # A recording under half a second.
        status, _, body = self.post_upload(support.upload(10, counted=True))
        root = document(body)
        self.assertEqual(root.get("message_type"), "error")
        self.assertEqual(server_message(root)[:1], ("serverMessage",))
        self.assertIn("too short", server_message(root)[1])

    def test_page_forms(self):
        flat = read_track_list(self.search())["tracks"]
        grouped_root = self.search(headers={"X-Vireko-Fault": "reply=grouped"})
        grouped = read_track_list(grouped_root)["tracks"]
        self.assertEqual(sorted(t["track_id"] for t in grouped), sorted(t["track_id"] for t in flat))
        paper_boats = [g for g in grouped_root.iter("track_name_group") if g.get("track_name") == "Paper Boats"]
        self.assertEqual(len(paper_boats), 1)
        self.assertEqual([a.get("artist_name") for a in paper_boats[0].findall("artist_name_group")],
                         ["The Paper Lanterns", "Mira Solveig"])
        single = self.search(headers={"X-Vireko-Fault": "reply=single"})
        self.assertIsNone(read_track_list(single))
        self.assertEqual([t["track_id"] for t in read_single_track(single)], ["t1"])
        empty = self.search(headers={"X-Vireko-Fault": "reply=empty"})
        self.assertEqual(read_track_list(empty)["tracks"], [])
        self.assertEqual(read_single_track(empty), [])


class UserMethods(support.ServiceTestCase):
    def get(self, method, *pairs):
        query = "".join("&%s=%s" % (k, urllib.parse.quote(v, safe="")) for k, v in pairs)
        status, _, body = self.request("/v2/?method=%s%s" % (method, query))
        self.assertEqual(status, 200, body)
        return document(body)

    def test_user_information(self):
        info = self.get("getUserInformation", ("username", "brummbär")).find("user_information")
        self.assertEqual(info.get("username"), "brummbär")
        self.assertEqual(picture_url(info.get("user_primary_image")),
                         "http://127.0.0.1:%d/pictures/user/u2.png?size=120x160" % self.port)
        self.assertTrue(info.get("homepage_url").startswith("http://127.0.0.1:%d/users/" % self.port))
        self.assertEqual(self.get("getUserInformation", ("username", "hum.along"))
                         .find("user_information").get("user_primary_image"), "")
        root = self.get("getUserInformation", ("username", "nobody"))
        self.assertIsNone(root.find("user_information"))
        self.assertIn("nobody", server_message(root)[1])

    def test_playlist_and_recordings(self):
        playlist = read_track_list(self.get("getUserPlaylist", ("username", "melodia")))
        self.assertEqual([t["recording"]["recording_id"] for t in playlist["tracks"]], ["r3", "r6", "r8"])
        self.assertEqual(playlist["total_records"], 3)
        recordings = read_track_list(self.get("getUserRecordings", ("username", "melodia")))
        self.assertEqual([t["recording"]["recording_id"] for t in recordings["tracks"]], ["r1", "r4", "r9"])
        for track in recordings["tracks"]:
            self.assertIn("melodia", [u["username"] for u in track["recording"]["users"]])
        self.assertEqual(read_track_list(self.get("getUserPlaylist", ("username", "hum.along")))["tracks"], [])
        self.assertEqual(self.get("getUserRecordings", ("username", "rock+roll & co=1#2 100%"))
                         .find("tracks/track").get("track_id"), "t4")

    def test_buy_links(self):
        def links(*pairs):
            root = self.get("getTrackBuyLinks", *pairs)
            return [attributes(link, BUY_LINK) for link in root.find("buy_links").findall("buy_link")]

        first = links(("track_id", "t1"), ("artist_name", "The Paper Lanterns"), ("track_name", "Paper Boats"))
        self.assertEqual([(l["store_name"], l["status"]) for l in first], [("TuneStall", "found"), ("Disc Barn", "found")])
        self.assertTrue(first[0]["url"].startswith("http://127.0.0.1:%d/buy/" % self.port))
        self.assertEqual(first[0]["url_title"], "Buy at TuneStall")
        # The first link not found, the second found; a single link not found.
        self.assertEqual([l["status"] for l in links(("track_id", "t2"), ("artist_name", ""), ("track_name", ""))],
                         ["not-found", "found"])
        only = links(("track_id", "t3"), ("artist_name", "Mira Solveig"), ("track_name", "Slow Thaw"))
        self.assertEqual([(l["status"], l["url"]) for l in only], [("not-found", "")])
        # Found by names when the item has no track id; unknown ones are not found.
        by_names = links(("artist_name", "Lumen & Ash"), ("track_name", "Ash & Ember"))
        self.assertEqual([l["store_name"] for l in by_names], ["Disc Barn"])
        self.assertEqual([l["status"] for l in links(("artist_name", "x"), ("track_name", "y"))], ["not-found"])

    def test_lyrics_link(self):
        def lyrics(track_id):
            return self.get("getTrackLyricsLink", ("track_id", track_id)).find("lyrics_link")

        found = lyrics("t1")
        self.assertEqual(found.get("status"), "found")
        self.assertEqual(found.get("url"), "http://127.0.0.1:%d/lyrics/t1" % self.port)
        self.assertEqual(lyrics("t3").get("status"), "not-found")
        self.assertIsNone(lyrics("t4").get("url"))
        self.assertEqual(lyrics("t404").get("status"), "not-found")

    def test_videos_behind_the_track_video_url(self):
        root = ET.fromstring(self.post_upload(support.upload(60, counted=True))[2])
        video_url = root.find("tracks/track").get("video_url")
        status, _, body = self.request(video_url[len("http://127.0.0.1:%d" % self.port):])
        self.assertEqual(status, 200)
        videos = document(body).find("videos").findall("video")
        self.assertEqual(len(videos), 2)
        first = attributes(videos[0], VIDEO)
        self.assertEqual((first["views_count"], first["rating_average"], first["duration"]), ("48213", "4.5", "212"))
        self.assertTrue(first["video"].startswith("http://127.0.0.1:%d/watch/" % self.port))
        thumbnails = videos[0].find("thumbnails").findall("thumbnail")
        self.assertEqual([t.get("time") for t in thumbnails], ["5", "60", "150"])
        self.assertEqual(videos[1].get("views_count"), "many")
        self.assertEqual(videos[1].find("thumbnails").findall("thumbnail"), [])
        self.assertIsNone(self.get("getTrackVideos", ("track_id", "t4")).find("videos/video/thumbnails"))
        self.assertEqual(self.get("getTrackVideos", ("track_id", "t6")).find("videos").findall("video"), [])

    def test_links_that_name_no_http_host(self):
        def get(fault, method, *pairs):
            query = "".join("&%s=%s" % (k, urllib.parse.quote(v, safe="")) for k, v in pairs)
            status, _, body = self.request("/v2/?method=%s%s" % (method, query), headers={"X-Vireko-Fault": fault})
            self.assertEqual(status, 200, body)
            return document(body)

        for form, prefix in (("file", "file:///"), ("nohost", "http:///")):
            info = get("links=" + form, "getUserInformation", ("username", "melodia")).find("user_information")
            self.assertEqual(info.get("user_primary_image"), prefix + "pictures/user/u1.jpg?size=120x160")
            self.assertEqual(info.get("homepage_url"), prefix + "users/u1")
            link = get("links=" + form, "getTrackBuyLinks", ("track_id", "t1"), ("artist_name", ""), ("track_name", ""))
            self.assertEqual(link.find("buy_links/buy_link").get("url"), prefix + "buy/tunestall/t1")
            lyrics = get("links=" + form, "getTrackLyricsLink", ("track_id", "t1")).find("lyrics_link")
            self.assertEqual(lyrics.get("url"), prefix + "lyrics/t1")
            video = get("links=" + form, "getTrackVideos", ("track_id", "t1")).find("videos/video")
            self.assertEqual(video.get("video"), prefix + "watch/v1")
            page = read_track_list(get("links=" + form, "getUserPlaylist", ("username", "melodia")))
            self.assertEqual(page["tracks"][0]["video_url"], "")
            self.assertTrue(page["tracks"][1]["album_primary_image"].startswith(prefix + "pictures/album/"))


class UpdateCheck(support.ServiceTestCase):
    def check(self, identity=support.IDENTITY, fault=None):
        status, _, body = self.request("/v2/?method=checkForUpdate", identity=identity,
                                       headers={"X-Vireko-Fault": fault} if fault else None)
        self.assertEqual(status, 200)
        return document(body)

    def information(self, root):
        info = root.find("update_information")
        grab = info.find("grab")
        return ({k: grab.get(k) for k in ("minimum_search_length", "maximum_search_length")},
                {name: info.find(name).get("enabled") for name in ("license_logo", "videos", "previews", "lyrics_search")})

    def test_current_version_gets_the_switches_and_no_offer(self):
        root = self.check()
        self.assertFalse(failed_reply(root))
        self.assertIsNone(root.find("no-update"))
        self.assertIsNone(root.get("message_url"))
        self.assertEqual(self.information(root), ({"minimum_search_length": "5", "maximum_search_length": "20"},
                                                  {"license_logo": "1", "videos": "1", "previews": "1", "lyrics_search": "1"}))

    def test_older_version_gets_the_offer_and_its_package(self):
        root = self.check(support.IDENTITY.replace("1.6.57.0", "1.6.50.0"))
        offer = attributes(root, OFFER)
        self.assertEqual((offer["message_type"], offer["message_id"]), ("update", "update-1.6.57"))
        self.assertEqual(offer["message_url"], "http://127.0.0.1:%d/packages/update.cab" % self.port)
        status, response, package = self.request("/packages/update.cab")
        self.assertEqual(status, 200)
        self.assertEqual(response.getheader("Content-Length"), str(len(package)))
        self.assertTrue(package.startswith(b"MSCF"))
        self.assertEqual(self.request("/packages/other.cab")[0], 404)
        self.assertEqual(self.request("/packages/..%2Fcatalogue.json")[0], 404)

    def test_answers_on_request(self):
        self.assertIsNotNone(self.check(fault="update=offer").get("message_url"))
        self.assertEqual(self.check(fault="update=offer&links=https").get("message_url"),
                         "https://127.0.0.1:%d/packages/update.cab" % self.port)
        self.assertEqual(self.check(fault="update=offer&links=nohost").get("message_url"), "http:///packages/update.cab")
        no_update = self.check(fault="update=no-update")
        self.assertIsNotNone(no_update.find("no-update"))
        grab, switches = self.information(self.check(fault="grab_max=45&grab_min=2&lyrics_search=7&videos=0"))
        self.assertEqual(grab, {"minimum_search_length": "2", "maximum_search_length": "45"})
        self.assertEqual((switches["lyrics_search"], switches["videos"]), ("7", "0"))
        command = server_message(self.check(fault="message=checkForUpdate&text=Please%20update"))
        self.assertEqual(command, ("checkForUpdate", "Please update", "", False))


class PackagesFolder(support.ServiceTestCase):
    @classmethod
    def service_options(cls):
        cls.packages = tempfile.mkdtemp(prefix="vireko-packages-")
        with open(os.path.join(cls.packages, "signed.cab"), "wb") as f:
            f.write(b"MSCF signed")
        return {"packages_dir": cls.packages}

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.packages)

    def test_packages_come_from_the_folder(self):
        status, _, data = self.request("/packages/signed.cab")
        self.assertEqual((status, data), (200, b"MSCF signed"))
        self.assertEqual(self.request("/packages/update.cab")[0], 404)


class Files(support.ServiceTestCase):
    def test_pictures_at_their_size(self):
        root = ET.fromstring(self.post_upload(support.upload(60, counted=True))[2])
        album = root.find("tracks/track").get("album_primary_image")
        self.assertTrue(album.endswith(".jpg?size=300x300"), album)
        cases = [
            (picture_url(album), (300, 300)),
            ("/pictures/album/al2.png", (300, 300)),
            ("/pictures/user/u1.png", (160, 160)),
            ("/pictures/artist/ar6.png?size=48x32", (48, 32)),
            ("/pictures/video/v1.png?size=1x1", (1, 1)),
            ("/pictures/user/u5.png?size=1024x7", (1024, 7)),
        ]
        folder = tempfile.mkdtemp()
        try:
            for target, size in cases:
                with self.subTest(target=target):
                    path = target[len("http://127.0.0.1:%d" % self.port):] if target.startswith("http") else target
                    status, response, data = self.request(path)
                    self.assertEqual(status, 200)
                    self.assertEqual(response.getheader("Content-Type"), "image/png")
                    self.assertEqual(response.getheader("Content-Length"), str(len(data)))
                    self.assertEqual(png_size(data), size)
                    with open(os.path.join(folder, "p.png"), "wb") as f:
                        f.write(data)
                    check = subprocess.run(["pngcheck", "-q", os.path.join(folder, "p.png")], capture_output=True)
                    self.assertEqual(check.returncode, 0, check.stdout)
        finally:
            shutil.rmtree(folder)

    def test_user_pictures_come_at_the_size_of_their_box(self):
        # The client shows a recording's user in a 93 x 98 box and the profile's in a
        # 120 x 160 one, and fetches what the reply names (as ".png"): each picture comes at
        # that size, so the client fits it without white bars. ImageMagick reads the size.
        page = read_track_list(document(self.post_upload(support.upload(60, counted=True))[2]))
        named = [(user["user_primary_image"], (93, 98))
                 for track in page["tracks"] if track.get("recording")
                 for user in track["recording"]["users"] if user["user_primary_image"]]
        self.assertTrue(named)
        for name in ("melodia", "brummbär", "노래하는곰"):
            status, _, body = self.request("/v2/?method=getUserInformation&username=" + urllib.parse.quote(name))
            self.assertEqual(status, 200)
            named.append((document(body).find("user_information").get("user_primary_image"), (120, 160)))
        folder = tempfile.mkdtemp()
        try:
            for url, size in named:
                with self.subTest(url=url):
                    target = picture_url(url)[len("http://127.0.0.1:%d" % self.port):]
                    status, _, data = self.request(target)
                    self.assertEqual(status, 200)
                    path = os.path.join(folder, "p.png")
                    with open(path, "wb") as f:
                        f.write(data)
                    identify = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
                    self.assertEqual(identify.returncode, 0, identify.stderr)
                    self.assertEqual(tuple(int(n) for n in identify.stdout.split()), size)
        finally:
            shutil.rmtree(folder)

    def test_pictures_that_are_not_there(self):
        for target, status in [("/pictures/album/al1.jpg", 404), ("/pictures/album/al1", 404),
                               ("/pictures/album/al99.png", 404), ("/pictures/user/u3.png", 404),
                               ("/pictures/album/al1.png?size=0x3", 400), ("/pictures/album/al1.png?size=2000x3", 400),
                               ("/pictures/album/al1.png?width=3", 400), ("/pictures/disc/al1.png", 404)]:
            with self.subTest(target=target):
                self.assertEqual(self.request(target)[0], status)

    def test_previews(self):
        for name, sync in [("rec-r1-matched.mp3", b"\xff"), ("track-t4.mp3", b"ID3")]:
            with self.subTest(name=name):
                status, response, data = self.request("/previews/" + name)
                self.assertEqual(status, 200)
                self.assertEqual(response.getheader("Content-Type"), "audio/mpeg")
                self.assertEqual(response.getheader("Content-Length"), str(len(data)))
                self.assertIsNone(response.getheader("Transfer-Encoding"))
                self.assertTrue(data.startswith(sync), data[:4])
                decoded = subprocess.run(["mpg123", "-q", "-s", "-"], input=data, capture_output=True)
                self.assertEqual(decoded.returncode, 0)
                seconds = len(decoded.stdout) / 2.0 / (22050 if "rec" in name else 44100)
                self.assertAlmostEqual(seconds, 4 if "rec" in name else 15, delta=0.2)
        self.assertEqual(self.request("/previews/track-t8.mp3")[0], 404)
        self.assertEqual(self.request("/previews/rec-r10-matched.mp3")[0], 404)

    def test_pages_for_the_browser(self):
        for target in ["/terms", "/users/u1", "/lyrics/t1", "/buy/tunestall/t1", "/watch/v1"]:
            with self.subTest(target=target):
                status, response, data = self.request(target, identity=None)
                self.assertEqual(status, 200)
                self.assertTrue(response.getheader("Content-Type").startswith("text/html"))
                self.assertIn(b"<html>", data)
        self.assertEqual(self.request("/nothing")[0], 404)


if __name__ == "__main__":
    unittest.main()
