"""What the service accepts from the client and what it refuses: the URL form, the
identity line and the search upload, each refused with a 400 that says why."""

import io
import struct
import unittest
import urllib.parse

import support
import wire

USER_METHOD = "/v2/?method=getUserInformation&username="


class UrlForm(support.ServiceTestCase):
    def test_keys_and_values_are_unescaped_once(self):
        # Hostile values escaped once arrive as exactly the appended text.
        for value in ["a&b=c", "x#y", "1+1=2", "100%", "a b", "brummbär", "노래", "%41", "?/:@", ""]:
            with self.subTest(value=value):
                self.request(USER_METHOD + urllib.parse.quote(value, safe=""))
                entry = self.last()
                self.assertTrue(entry["url_ok"], entry["url_error"])
                self.assertEqual(entry["query"], [["method", "getUserInformation"], ["username", value]])

    def test_hostile_user_of_the_catalogue_is_found(self):
        name = "rock+roll & co=1#2 100%"
        status, _, body = self.request(USER_METHOD + urllib.parse.quote(name, safe=""))
        self.assertEqual(status, 200)
        self.assertIn(b"<user_information", body)
        # Escaped twice, the service reads another name and answers an error document.
        status, _, body = self.request(USER_METHOD + urllib.parse.quote(urllib.parse.quote(name, safe=""), safe=""))
        self.assertIn(b'message_type="error_query"', body)

    def test_malformed_urls_are_refused_with_the_reason(self):
        cases = [
            ("/v2?method=checkForUpdate", "path must be exactly /v2/"),
            ("/v3/?method=checkForUpdate", "path must be exactly /v2/"),
            ("/?action=external.main&method=checkForUpdate", "path must be exactly /v2/"),
            ("/v2/", "without a query"),
            ("/v2/?type=singing&method=search", "begins with 'type'"),
            ("/v2/?method=", "empty method name"),
            ("/v2/?method=getUser", "unknown method"),
            ("/v2/?method=getUserInformation&username=a+b", "unescaped character '+'"),
            ("/v2/?method=getUserInformation&username=a%2", "broken percent escape"),
            ("/v2/?method=getUserInformation&username=%zz", "broken percent escape"),
            ("/v2/?method=getUserInformation&username=%FF", "not UTF-8"),
            ("/v2/?method=getUserInformation&username", "without '='"),
            ("/v2/?method=getUserInformation&=x&username=a", "empty key"),
            ("/v2/?method=getUserInformation&username=a&username=b", "appears twice"),
            ("/v2/?method=getUserInformation", "missing"),
            ("/v2/?method=getUserInformation&username=a&x=1", "unexpected parameters"),
            ("/v2/?method=getTrackBuyLinks&track_name=a&artist_name=b", "order"),
            ("/v2/?method=search&lang=all&type=singing", "order"),
            ("/v2/?method=search&search_id=1&type=singing&lang=all", "unexpected"),
            ("/v2/?method=checkForUpdate&a=%22<x>%22", "unescaped character '<'"),
        ]
        for target, reason in cases:
            with self.subTest(target=target):
                status, _, body = self.request(target)
                self.assertEqual(status, 400)
                self.assertIn(reason, body.decode())
                self.assertFalse(self.last()["url_ok"])

    def test_raw_unsafe_characters_are_refused(self):
        for raw in [b"a b", b"a#b", b"a\"b", b"a\x01b", "ä".encode(), b"a{b", b"a|b", b"a\\b", b"a^b", b"a`b", b"a~b"]:
            with self.subTest(raw=raw):
                answer = self.raw(b"GET " + USER_METHOD.encode() + raw + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  b"User-Agent: " + support.IDENTITY.encode() + b"\r\n\r\n")
                self.assertTrue(answer.startswith(b"HTTP/1.1 400 ") or answer.startswith(b"HTTP/1.1 404 "), answer[:60])

    def test_optional_track_id_of_buy_links(self):
        status, _, body = self.request("/v2/?method=getTrackBuyLinks&artist_name=Lumen%20%26%20Ash&track_name=Ash%20%26%20Ember")
        self.assertEqual(status, 200)
        self.assertEqual(self.last()["params"], {"method": "getTrackBuyLinks", "artist_name": "Lumen & Ash",
                                                 "track_name": "Ash & Ember"})

    def test_proxy_form_and_host(self):
        # Through a proxy the request line carries the absolute URL.
        answer = self.raw(("GET http://127.0.0.1:%d/v2/?method=checkForUpdate HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                           "Proxy-Connection: Keep-Alive\r\nUser-Agent: %s\r\n\r\n"
                           % (self.port, self.port, support.IDENTITY)).encode())
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"))
        entry = self.last()
        self.assertTrue(entry["absolute_form"])
        self.assertEqual(entry["authority"], "127.0.0.1:%d" % self.port)
        self.assertEqual(entry["headers"]["proxy-connection"], "Keep-Alive")
        answer = self.raw(("GET /v2/?method=checkForUpdate HTTP/1.1\r\nUser-Agent: %s\r\n\r\n"
                           % support.IDENTITY).encode())
        self.assertTrue(answer.startswith(b"HTTP/1.1 400 "))
        self.assertIn(b"Host", answer)

    def test_wrong_verb(self):
        status, _, body = self.request("/v2/?method=checkForUpdate", "POST", body=b"")
        self.assertEqual(status, 405)
        status, _, body = self.request("/v2/?method=search&type=singing&lang=all")
        self.assertEqual(status, 405)


class Identity(unittest.TestCase):
    def test_the_identity_line_of_the_client(self):
        fields = wire.parse_identity(support.IDENTITY)
        self.assertEqual(fields["version"], "1.6.57")
        self.assertEqual(fields["imsi6"], "262011")
        self.assertEqual(fields["dev"], "VirekoLinux")
        self.assertEqual(fields["lang"], "EN")
        # A handset without telephony, a device name with blanks, another language.
        fields = wire.parse_identity("AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI= 6IMSI= IMSI= "
                                     "IDDEV=a0 DEV=Noname Device 2 LANG=pt_BR")
        self.assertEqual((fields["imei"], fields["imsi"], fields["dev"], fields["lang"]),
                         ("", "", "Noname Device 2", "pt_BR"))
        self.assertEqual(wire.parse_identity(support.IDENTITY.replace("IMSI=262011234567890", "IMSI=2620")
                                             .replace("6IMSI=262011", "6IMSI=2620"))["imsi"], "2620")

    def test_lines_not_of_that_form(self):
        good = support.IDENTITY
        cases = [
            (None, "no User-Agent"),
            ("Mozilla/5.0", "form"),
            (good.replace("AppNumber=10", "AppNumber=11"), "form"),
            (good.replace("1.6.57.0", "1.6.57"), "form"),
            (good.replace("1.6.57.0", "1.6.57.1"), "form"),
            (good.replace("APIVersion=1.0.0.0", "APIVersion=2.0.0.0"), "form"),
            (good.replace(" 6IMSI=262011", " 6IMSI=262012"), "first 6"),
            (good.replace(" 6IMSI=262011 IMSI", " IMSI"), "form"),
            (good.replace("IDDEV=a1b2", "IDDEV=A1B2"), "hexadecimal"),
            (good.replace("LANG=EN", "LANG=en"), "interface language"),
            (good.replace("LANG=EN", "LANG=EN "), "form"),
            (good + " EXTRA=1", "form"),
        ]
        for line, reason in cases:
            with self.subTest(line=line):
                with self.assertRaises(wire.WireError) as caught:
                    wire.parse_identity(line)
                self.assertIn(reason, str(caught.exception))


class IdentityOnTheWire(support.ServiceTestCase):
    def test_requests_without_the_identity_are_refused(self):
        for target in ["/v2/?method=checkForUpdate", "/pictures/album/al1.png", "/previews/rec-r1-matched.mp3",
                       "/packages/update.cab"]:
            with self.subTest(target=target):
                status, _, body = self.request(target, identity="Wget/1.21")
                self.assertEqual(status, 400)
                self.assertIn(b"bad client identity", body)
                self.assertFalse(self.last()["agent_ok"])
        # A refused upload is read to its end first, so the client gets the answer.
        answer = self.raw(("POST /v2/?method=search&type=singing&lang=all HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "User-Agent: Wget/1.21\r\nContent-Type: binary/octet-stream\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n").encode() + support.chunked([support.upload(300)]))
        self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), answer[:40])
        self.assertIn(b"bad client identity", answer)
        # Pages a browser opens need none.
        status, _, _ = self.request("/terms", identity=None)
        self.assertEqual(status, 200)


class UploadBody(unittest.TestCase):
    def test_the_header_table(self):
        self.assertEqual(wire.SPEEX_HEADER, support.speex_header())
        self.assertEqual(len(wire.SPEEX_HEADER), 80)

    def test_good_bodies(self):
        summary = wire.parse_upload(support.upload(12, counted=False), counted=False)
        self.assertEqual((summary["frames"], summary["frame_sizes"], summary["trailer"]), (12, {"38": 12}, False))
        summary = wire.parse_upload(support.upload(12, counted=True), counted=True)
        self.assertEqual((summary["frames"], summary["frames_bytes"]), (12, 12 * 40))
        # Frames of other lengths, 1 to 200, and no frame at all.
        body = support.speex_header() + support.frames(1, 1) + support.frames(1, 200) + support.frames(2, 20)
        self.assertEqual(wire.parse_upload(body, False)["frame_sizes"], {"1": 1, "200": 1, "20": 2})
        self.assertEqual(wire.parse_upload(support.speex_header(), False)["frames"], 0)

    def test_broken_bodies(self):
        header = support.speex_header()

        def patched(offset, data):
            return header[:offset] + data + header[offset + len(data):] + support.frames(3)

        cases = [
            (header[:79], False, "shorter than the 80-byte header"),
            (patched(0, b"speex"), False, "codec identifier"),
            (patched(8, b"1.2beta4"), False, "codec version text"),
            (patched(16, b"x"), False, "codec version text"),
            (patched(28, struct.pack("<i", 2)), False, "version id"),
            (patched(32, struct.pack("<i", 81)), False, "header size"),
            (patched(36, struct.pack("<i", 16000)), False, "sampling rate"),
            (patched(40, struct.pack("<i", 1)), False, "'mode'"),
            (patched(44, struct.pack("<i", 3)), False, "mode bitstream version"),
            (patched(48, struct.pack("<i", 2)), False, "channels"),
            (patched(52, struct.pack("<i", 15000)), False, "bit rate"),
            (patched(56, struct.pack("<i", 320)), False, "frame size"),
            (patched(60, struct.pack("<i", 1)), False, "variable bit rate"),
            (patched(64, struct.pack("<i", 1)), False, "frames per packet"),
            (patched(68, struct.pack("<i", 1)), False, "extra headers"),
            (patched(76, struct.pack("<i", 7)), False, "reserved"),
            (header + support.frames(2) + b"\x00\x00", False, "length 0"),
            (header + support.frames(2) + b"\x00\xc9" + b"x" * 201, False, "length 201"),
            (header + support.frames(2) + b"\x00\x26" + b"x" * 10, False, "runs past"),
            (header + support.frames(2) + b"\x00", False, "cut off"),
            # The streamed form has no trailer: 40 zero bytes read as a frame of length 0.
            (support.upload(3, counted=True), False, "length 0"),
            (support.upload(3, counted=False), True, "not all zero"),
            (header + b"\0" * 39, True, "no room"),
            (header + support.frames(2) + b"\0" * 39, True, "not all zero"),
        ]
        for body, counted, reason in cases:
            with self.subTest(reason=reason, counted=counted):
                with self.assertRaises(wire.WireError) as caught:
                    wire.parse_upload(body, counted)
                self.assertIn(reason, str(caught.exception))

    def test_strict_chunked_reader(self):
        body, sizes = wire.read_chunked(io.BytesIO(b"50\r\n" + b"h" * 80 + b"\r\n1A\r\n" + b"f" * 26 + b"\r\n0\r\n\r\n"), 1000)
        self.assertEqual((len(body), sizes), (106, [80, 26]))
        for data, reason in [
            (b"5\n12345\r\n0\r\n\r\n", "CR LF"),
            (b"x\r\n", "not hexadecimal"),
            (b"5\r\n123", "inside a chunk"),
            (b"5\r\n12345XX0\r\n\r\n", "not followed by CR LF"),
            (b"5\r\n12345\r\n", "closed inside"),
            (b"5\r\n12345\r\n0\r\nTrailer", "not ended"),
            (b"800\r\n", "longer than"),
        ]:
            with self.subTest(data=data):
                with self.assertRaises(wire.WireError) as caught:
                    wire.read_chunked(io.BytesIO(data), 1000)
                self.assertIn(reason, str(caught.exception))

    def test_chunks_that_follow_the_frames(self):
        body = support.upload(4)
        self.assertTrue(wire.chunks_follow_frames([80, 80, 40, 40], body))
        self.assertFalse(wire.chunks_follow_frames([80, 81, 79], body))
        self.assertFalse(wire.chunks_follow_frames([100, 140], body))


class UploadOnTheWire(support.ServiceTestCase):
    def test_streamed_and_counted_uploads_are_accepted(self):
        for streamed in (True, False):
            with self.subTest(streamed=streamed):
                status, headers, body = self.post_upload(support.upload(60, counted=not streamed), streamed=streamed)
                self.assertEqual(status, 200, body)
                entry = self.last()
                self.assertTrue(entry["upload_ok"], entry["upload_error"])
                self.assertEqual(entry["upload"]["frames"], 60)
                self.assertEqual(entry["body"]["framing"], "chunked" if streamed else "length")
                if streamed:
                    self.assertEqual(entry["body"]["chunks"], [80, 60 * 40])
                    self.assertTrue(entry["body"]["chunks_follow_frames"])

    def test_broken_uploads_are_refused(self):
        good = support.upload(60)
        cases = [
            (good, True, {"Content-Type": "application/octet-stream"}, 400, "Content-Type"),
            (good, False, {}, 400, "not all zero"),
            (support.upload(60, counted=True), True, {}, 400, "length 0"),
            (b"RIFF" + good[4:], True, {}, 400, "codec identifier"),
        ]
        for body, streamed, headers, status, reason in cases:
            with self.subTest(reason=reason):
                got, _, answer = self.post_upload(body, streamed=streamed, headers=headers)
                self.assertEqual(got, status)
                self.assertIn(reason, answer.decode())
                self.assertFalse(self.last()["upload_ok"])
                self.assertIn(reason, self.last()["upload_error"])

    def test_framing_of_the_upload(self):
        head = ("POST /v2/?method=search&type=singing&lang=all HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                "User-Agent: %s\r\nContent-Type: binary/octet-stream\r\n" % support.IDENTITY)
        answer = self.raw((head + "\r\n").encode())
        self.assertTrue(answer.startswith(b"HTTP/1.1 411 "))
        answer = self.raw((head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n").encode())
        self.assertTrue(answer.startswith(b"HTTP/1.1 400 "))
        answer = self.raw((head + "Content-Length: 99999999\r\n\r\n").encode())
        self.assertTrue(answer.startswith(b"HTTP/1.1 413 "))
        answer = self.raw((head + "Transfer-Encoding: chunked\r\n\r\n50\n").encode())
        self.assertTrue(answer.startswith(b"HTTP/1.1 400 "))
        self.assertIn(b"CR LF", answer)

    def test_kept_upload_is_the_body_as_sent(self):
        body = support.upload(30, counted=True)
        self.post_upload(body)
        seq = self.last()["seq"]
        status, _, kept = self.request("/_upload/%d" % seq)
        self.assertEqual((status, kept), (200, body))


if __name__ == "__main__":
    unittest.main()
