"""The service's HTTP: gzip and chunked replies as the client's core reads them, every
misbehaviour knob, the armed rules and the request log, and the program run on its own."""

import gzip
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

import support

UPDATE = "/v2/?method=checkForUpdate"


def inflate_as_the_client(data):
    """Skips exactly the fixed 10-byte gzip header and inflates raw deflate data."""
    return zlib.decompressobj(-15).decompress(data[10:])


class Encoding(support.ServiceTestCase):
    def test_gzip_when_asked(self):
        status, response, data = self.request(UPDATE, headers={"Accept-Encoding": "gzip"})
        self.assertEqual(response.getheader("Content-Encoding"), "gzip")
        self.assertEqual(data[:4], b"\x1f\x8b\x08\x00")   # deflate, and no optional header fields
        self.assertEqual(gzip.decompress(data), inflate_as_the_client(data))
        ET.fromstring(gzip.decompress(data))
        _, response, plain = self.request(UPDATE)
        self.assertIsNone(response.getheader("Content-Encoding"))
        self.assertEqual(plain, gzip.decompress(data))
        _, response, _ = self.request(UPDATE, headers={"Accept-Encoding": "deflate, gzip;q=0.5"})
        self.assertEqual(response.getheader("Content-Encoding"), "gzip")

    def test_gzip_knobs(self):
        _, _, plain = self.request(UPDATE)
        asked = {"Accept-Encoding": "gzip"}
        _, response, data = self.request(UPDATE, headers=dict(asked, **{"X-Vireko-Fault": "gzip=double"}))
        self.assertEqual(gzip.decompress(gzip.decompress(data)), plain)
        self.assertEqual(inflate_as_the_client(inflate_as_the_client(data)), plain)
        _, response, data = self.request(UPDATE, headers=dict(asked, **{"X-Vireko-Fault": "gzip=corrupt"}))
        with self.assertRaises(zlib.error):
            inflate_as_the_client(data)
        _, response, data = self.request(UPDATE, headers=dict(asked, **{"X-Vireko-Fault": "gzip=upper"}))
        self.assertEqual(response.getheader("Content-Encoding"), "GZIP")
        _, response, data = self.request(UPDATE, headers=dict(asked, **{"X-Vireko-Fault": "gzip=off"}))
        self.assertEqual((response.getheader("Content-Encoding"), data), (None, plain))
        _, response, data = self.request(UPDATE, headers={"X-Vireko-Fault": "gzip=force"})
        self.assertEqual(gzip.decompress(data), plain)

    def test_files_are_not_compressed_and_carry_their_length(self):
        _, response, data = self.request("/pictures/user/u1.png", headers={"Accept-Encoding": "gzip"})
        self.assertIsNone(response.getheader("Content-Encoding"))
        self.assertEqual(response.getheader("Content-Length"), str(len(data)))


class Framing(support.ServiceTestCase):
    def test_replies_are_chunked(self):
        # Gzip and chunked together, as the upload's reply comes.
        status, headers, body = self.post_upload(support.upload(60), streamed=True,
                                                 headers={"Accept-Encoding": "gzip"})
        self.assertEqual((headers["transfer-encoding"], headers["content-encoding"]), ("chunked", "gzip"))
        self.assertNotIn("content-length", headers)
        self.assertEqual(ET.fromstring(gzip.decompress(body)).tag, "brenvik")
        status, headers, body = self.post_upload(support.upload(60), streamed=True)
        self.assertNotIn("content-encoding", headers)
        sizes = headers[":chunks"]
        self.assertGreater(len(sizes), 3)
        self.assertEqual(sizes[:-1], [1000] * (len(sizes) - 1))
        self.assertEqual(ET.fromstring(body).tag, "brenvik")

    def test_framing_knobs(self):
        plain = self.request(UPDATE)[2]
        raw = self.raw_get(UPDATE, "X-Vireko-Fault: chunk=7&chunk_hex=upper\r\n")
        body, sizes = support.unchunk(raw.partition(b"\r\n\r\n")[2])
        self.assertEqual((body, set(sizes[:-1])), (plain, {7}))
        raw = self.raw_get(UPDATE, "X-Vireko-Fault: chunk=1000\r\n")
        self.assertIn(b"\r\n%x\r\n" % len(plain), b"\r\n" + raw.partition(b"\r\n\r\n")[2][:10])
        raw = self.raw_get("/v2/?method=getTrackVideos&track_id=t1", "X-Vireko-Fault: chunk=300&chunk_hex=upper\r\n")
        self.assertTrue(raw.partition(b"\r\n\r\n")[2].startswith(b"12C\r\n"))
        status, headers, body = support.parse_response(self.raw_get(UPDATE, "X-Vireko-Fault: framing=length\r\n"))
        self.assertEqual((headers["content-length"], body), (str(len(plain)), plain))
        status, headers, body = support.parse_response(self.raw_get(UPDATE, "X-Vireko-Fault: framing=none\r\n"))
        self.assertNotIn("content-length", headers)
        self.assertNotIn("transfer-encoding", headers)
        self.assertEqual(body, plain)
        status, headers, body = support.parse_response(self.raw_get("/pictures/user/u1.png",
                                                                    "X-Vireko-Fault: framing=chunked\r\n"))
        self.assertEqual((headers["transfer-encoding"], body[:4]), ("chunked", b"\x89PNG"))


class Misbehaviour(support.ServiceTestCase):
    def fault(self, knobs, target=UPDATE):
        return self.raw_get(target, "X-Vireko-Fault: %s\r\n" % knobs)

    def test_status(self):
        for code in (500, 404, 302, 503):
            with self.subTest(code=code):
                status, headers, body = support.parse_response(self.fault("status=%d" % code))
                self.assertEqual(status, code)
                self.assertTrue(body.startswith(b"%d " % code))
                self.assertEqual(self.last()["status"], code)

    def test_broken_heads(self):
        self.assertTrue(self.fault("http10=1").startswith(b"HTTP/1.0 200 OK\r\n"))
        head = self.fault("badheader=1").partition(b"\r\n\r\n")[0]
        self.assertIn(b"\r\nX-Header-Line-Without-Colon", head)
        self.assertEqual(self.fault("cut=head"), b"")

    def test_cut(self):
        plain = self.request(UPDATE)[2]
        raw = self.fault("cut=100&framing=length")
        head, _, body = raw.partition(b"\r\n\r\n")
        self.assertIn(b"Content-Length: %d" % len(plain), head)
        self.assertEqual(body, plain[:100])
        raw = self.fault("cut=50&chunk=20")
        self.assertEqual(raw.partition(b"\r\n\r\n")[2], b"14\r\n" + plain[:20] + b"\r\n14\r\n" + plain[20:40]
                         + b"\r\na\r\n" + plain[40:50] + b"\r\n")
        self.assertEqual(self.last()["reply"]["cut"], 50)

    def test_slow_throttled_and_delayed_bodies_arrive_whole(self):
        plain = self.request(UPDATE)[2]
        raw = self.fault("slow=1&piece=50")
        body, sizes = support.unchunk(raw.partition(b"\r\n\r\n")[2])
        self.assertEqual(body, plain)
        self.assertEqual(set(sizes[:-1]), {50})
        status, response, data = self.request("/previews/rec-r1-matched.mp3",
                                              headers={"X-Vireko-Fault": "throttle=400000"})
        self.assertEqual((status, response.getheader("Content-Length")), (200, str(len(data))))
        self.assertEqual(self.last()["fault"], {"throttle": 400000})
        self.assertEqual(support.parse_response(self.fault("delay=20"))[2], plain)

    def test_hang_until_the_client_closes(self):
        s = socket.create_connection(("127.0.0.1", self.port))
        s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: %s\r\nX-Vireko-Fault: hang=1\r\n\r\n"
                   % (UPDATE, support.IDENTITY)).encode())
        s.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            s.recv(10)
        s.close()
        for _ in range(200):
            entry = self.last()
            if entry["done"]:
                break
            time.sleep(0.01)
        self.assertTrue(entry["done"])
        self.assertEqual(entry["reply"], {"hang": True})

    def test_malformed_documents(self):
        plain = self.request(UPDATE)[2]
        truncated = support.parse_response(self.fault("malformed=truncate"))[2]
        self.assertEqual(truncated, plain[:len(plain) // 2])
        with self.assertRaises(ET.ParseError):
            ET.fromstring(truncated)
        nul = support.parse_response(self.fault("malformed=nul"))[2]
        self.assertEqual(nul.replace(b"\0", b""), plain)
        self.assertEqual(ET.fromstring(support.parse_response(self.fault("malformed=noroot"))[2]).tag, "brennik")
        self.assertEqual(support.parse_response(self.fault("malformed=notxml"))[2], b"Service temporarily unavailable\n")
        garbage = support.parse_response(self.fault("malformed=garbage", "/pictures/user/u1.png"))[2]
        self.assertNotEqual(garbage[:4], b"\x89PNG")

    def test_server_message_instead_of_results(self):
        status, _, body = self.post_upload(support.upload(60), streamed=True,
                                           headers={"X-Vireko-Fault": "message=exit&text=Goodbye%20%26%20thanks"})
        self.assertEqual(status, 200)
        error = ET.fromstring(body).find("error")
        self.assertEqual((error.get("type"), error.get("display_text"), error.get("required")),
                         ("exit", "Goodbye & thanks", "false"))
        self.assertTrue(self.last()["upload_ok"])
        root = ET.fromstring(support.parse_response(self.fault(
            "message=serverMessage&url=http%3A%2F%2F127.0.0.1%2Fnews&required=true"))[2])
        self.assertEqual((root.find("error").get("url"), root.find("error").get("required")),
                         ("http://127.0.0.1/news", "true"))
        root = ET.fromstring(support.parse_response(self.fault("message=serverMessage&message_type=error_busy&text=Busy"))[2])
        self.assertEqual((root.get("message_type"), root.get("message_text"), root.get("message_persistence")),
                         ("error_busy", "Busy", "serverMessage"))
        self.assertIsNone(root.find("error"))

    def test_bad_knobs_are_refused(self):
        for knobs in ["status=5000", "colour=red", "gzip=maybe", "slow", "cut=-1"]:
            with self.subTest(knobs=knobs):
                status, _, body = support.parse_response(self.fault(knobs))
                self.assertEqual(status, 400)
                self.assertIn(b"X-Vireko-Fault", body)


class Control(support.ServiceTestCase):
    def control(self, path):
        status, _, body = self.request(path, identity=None)
        return status, body

    def test_armed_rules_match_their_route_and_count(self):
        status, body = self.control("/_control/arm?match=search.upload&count=1&status=500")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), {"match": "search.upload", "count": 1, "knobs": {"status": 500}})
        self.assertEqual(self.request(UPDATE)[0], 200)
        self.assertEqual(self.post_upload(support.upload(60), streamed=True)[0], 500)
        self.assertEqual(self.post_upload(support.upload(60), streamed=True)[0], 200)
        # count 0 lasts until the reset; "search" matches both of its forms.
        self.control("/_control/arm?match=search&count=0&message=serverMessage")
        for _ in range(2):
            self.assertIsNotNone(ET.fromstring(self.post_upload(support.upload(60), streamed=True)[2]).find("error"))
        self.assertIsNotNone(ET.fromstring(self.request("/v2/?method=search&search_id=x&lang=en")[2]).find("error"))
        self.assertEqual(len(json.loads(self.control("/_control/rules")[1])), 1)
        self.control("/_control/reset")
        self.assertEqual(json.loads(self.control("/_control/rules")[1]), [])
        self.assertEqual(self.post_upload(support.upload(60), streamed=True)[0], 200)
        # Rules apply in the order they were armed; header knobs add to them.
        self.control("/_control/arm?match=*&count=1&framing=length")
        self.control("/_control/arm?match=*&count=1&status=503")
        _, headers, _ = support.parse_response(self.raw_get(UPDATE, "X-Vireko-Fault: gzip=force\r\n"))
        self.assertEqual((headers.get("content-length") is not None, headers.get("content-encoding")), (True, "gzip"))
        self.assertEqual(self.request(UPDATE)[0], 503)

    def test_bad_rules(self):
        for query in ["match=getUser&status=500", "match=*", "match=*&count=x&status=500", "match=*&nonsense=1"]:
            with self.subTest(query=query):
                self.assertEqual(self.control("/_control/arm?" + query)[0], 400)
        self.assertEqual(self.control("/_control/nothing")[0], 404)

    def test_request_log(self):
        self.assertEqual(self.control("/_last")[0], 404)
        self.request("/v2/?method=getUserInformation&username=brummb%C3%A4r", headers={"Accept-Encoding": "gzip"})
        self.post_upload(support.upload(50), streamed=True)
        self.request("/pictures/user/u1.png")
        log = json.loads(self.control("/_log")[1])
        self.assertEqual([e["route"] for e in log], ["getUserInformation", "search.upload", "picture"])
        self.assertEqual([e["seq"] for e in log], sorted(e["seq"] for e in log))
        first = log[0]
        self.assertEqual(first["params"]["username"], "brummbär")
        self.assertEqual(first["headers"]["user-agent"], support.IDENTITY)
        self.assertEqual(first["agent"]["imsi6"], "262011")
        self.assertEqual(first["reply"]["encoding"], "gzip")
        self.assertEqual(first["status"], 200)
        self.assertTrue(first["done"])
        since = json.loads(self.control("/_log?since=%d" % first["seq"])[1])
        self.assertEqual(len(since), 2)
        self.assertEqual(self.control("/_count?route=search")[1], b"1")
        self.assertEqual(self.control("/_count?since=%d" % first["seq"])[1], b"2")
        self.assertEqual(json.loads(self.control("/_last?route=search")[1])["upload"]["frames"], 50)
        # One field as text, for tests in other languages.
        for route, field, text in [
                ("getUserInformation", "params.username", "brummbär"), ("search.upload", "upload_ok", "true"),
                ("search.upload", "upload.frames", "50"), ("search.upload", "body.chunks.0", "80"),
                ("search.upload", "headers.content-type", "binary/octet-stream"),
                ("search.upload", "query.1.1", "singing"), ("search.upload", "error", ""),
                ("picture", "reply.content_type", "image/png")]:
            with self.subTest(field=field):
                status, body = self.control("/_last?route=%s&field=%s" % (route, field))
                self.assertEqual((status, body.decode()), (200, text))
        self.assertEqual(self.control("/_last?field=nothing.here")[0], 400)
        self.assertEqual(self.control("/_last?route=checkForUpdate")[0], 404)


class LogOrder(support.ServiceTestCase):
    """The log follows the replies: a client that has read a reply in full finds its entry
    done, and written to the log file ahead of any later request's."""

    @classmethod
    def service_options(cls):
        return {"log_path": os.path.join(cls.tmp.name, "requests.jsonl")}

    def test_an_entry_is_done_and_written_before_its_reply_ends(self):
        # The first request's handler is slowed where it finishes its entry, as a loaded
        # machine may slow it; the second request goes out as soon as the first reply is in.
        finish = self.service.finish_entry

        def slow_finish(entry):
            if entry["status"] == 503:
                time.sleep(0.3)
            finish(entry)

        self.service.finish_entry = slow_finish
        self.addCleanup(delattr, self.service, "finish_entry")
        open(self.service.log_path, "w").close()
        self.raw_get("/_control/arm?match=checkForUpdate&count=1&status=503")
        done = []
        for status in (503, 200):
            self.assertEqual(self.request(UPDATE)[0], status)
            done.append(self.last()["done"])
        for _ in range(500):
            if all(e["done"] for e in self.service.log_view()):
                break
            time.sleep(0.01)
        with open(self.service.log_path, encoding="utf-8") as f:
            written = [json.loads(line)["status"] for line in f]
        self.assertEqual((done, written), ([True, True], [503, 200]))


class Program(unittest.TestCase):
    """server.py as a program: a free port reported in a file, faults armed at start, the
    log file, and an orderly end on SIGTERM."""

    def test_run_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            port_file = os.path.join(folder, "port")
            log = os.path.join(folder, "requests.jsonl")
            process = subprocess.Popen(
                [sys.executable, os.path.join(support.SERVICE_DIR, "server.py"), "--port", "0", "--port-file", port_file,
                 "--log", log, "--cache-dir", os.path.join(folder, "cache"), "--quiet",
                 "--fault", "match=checkForUpdate&count=1&status=503"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                for _ in range(500):
                    if os.path.exists(port_file) or process.poll() is not None:
                        break
                    time.sleep(0.01)
                with open(port_file) as f:
                    port = int(f.read())
                case = support.ServiceTestCase()
                case.port = port
                self.assertEqual(case.request(UPDATE)[0], 503)
                self.assertEqual(case.request(UPDATE)[0], 200)
                process.send_signal(signal.SIGTERM)
                self.assertEqual(process.wait(timeout=10), 0)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                process.stdout.close()
                process.stderr.close()
            with open(log, encoding="utf-8") as f:
                entries = [json.loads(line) for line in f]
            self.assertEqual([e["status"] for e in entries], [503, 200])

    def test_taken_port_and_bad_arguments(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            result = subprocess.run([sys.executable, os.path.join(support.SERVICE_DIR, "server.py"), "--port",
                                     str(taken.getsockname()[1]), "--quiet"], capture_output=True, timeout=20)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"cannot listen", result.stderr)
        result = subprocess.run([sys.executable, os.path.join(support.SERVICE_DIR, "server.py"), "--fault", "x=1"],
                                capture_output=True, timeout=20)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"unknown knob", result.stderr)


if __name__ == "__main__":
    unittest.main()
