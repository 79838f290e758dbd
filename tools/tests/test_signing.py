"""The package signer and the signed packages the service serves, checked with PyNaCl's
verifier (Debian python3-nacl), which the signer's own code does not run through."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

import nacl.exceptions
import nacl.signing

import support

SIGNER = os.path.join(os.path.dirname(support.HERE), "package_signer", "package_signer.py")


def signer(*args):
    result = subprocess.run([sys.executable, SIGNER] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    return result.returncode, result.stdout.strip(), result.stderr.strip()


def verifies(public_hex, data, signature):
    try:
        nacl.signing.VerifyKey(bytes.fromhex(public_hex)).verify(data, signature)
        return True
    except nacl.exceptions.BadSignatureError:
        return False


class Signer(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="vireko-signer-")
        self.key = os.path.join(self.tmp.name, "keys", "development.key")

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_key_is_made_once_readable_by_its_owner_only(self):
        status, public, _ = signer("keygen", self.key)
        self.assertEqual(status, 0)
        self.assertEqual(len(bytes.fromhex(public)), 32)
        self.assertEqual(stat.S_IMODE(os.stat(self.key).st_mode), 0o600)
        self.assertEqual(signer("keygen", self.key)[1], public)
        self.assertEqual(signer("public", self.key)[1], public)
        with open(self.key) as f:
            seed = f.read().strip()
        self.assertEqual(nacl.signing.SigningKey(bytes.fromhex(seed)).verify_key.encode().hex(), public)

    def test_signatures_are_detached_ed25519_over_the_whole_file(self):
        public = signer("keygen", self.key)[1]
        package = os.path.join(self.tmp.name, "some.cab")
        with open(package, "wb") as f:
            f.write(b"MSCF" + bytes(range(256)) * 40)
        self.assertEqual(signer("sign", self.key, package)[0], 0)
        with open(package, "rb") as f:
            data = f.read()
        with open(package + ".sig", "rb") as f:
            signature = f.read()
        self.assertEqual(len(signature), 64)
        self.assertTrue(verifies(public, data, signature))
        self.assertFalse(verifies(public, data[:-1] + b"\x00", signature))

    def test_the_prepared_folder_holds_the_package_and_both_signatures(self):
        public = signer("keygen", self.key)[1]
        folder = os.path.join(self.tmp.name, "packages")
        self.assertEqual(signer("prepare", self.key, folder)[0], 0)
        with open(os.path.join(folder, "update.cab"), "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"MSCF"))
        with open(os.path.join(folder, "update.cab.sig"), "rb") as f:
            self.assertTrue(verifies(public, data, f.read()))
        with open(os.path.join(folder, "update.cab.other-key.sig"), "rb") as f:
            other = f.read()
        self.assertEqual(len(other), 64)
        self.assertFalse(verifies(public, data, other))

    def test_a_file_that_is_no_key_is_refused(self):
        with open(os.path.join(self.tmp.name, "bad.key"), "w") as f:
            f.write("not a key\n")
        status, _, error = signer("public", os.path.join(self.tmp.name, "bad.key"))
        self.assertEqual(status, 1)
        self.assertIn("does not hold a key", error)
        self.assertEqual(signer("sign", os.path.join(self.tmp.name, "none.key"), "x.cab")[0], 1)


class SignedPackages(support.ServiceTestCase):
    @classmethod
    def service_options(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="vireko-signed-")
        key = os.path.join(cls.keys.name, "development.key")
        cls.public = signer("keygen", key)[1]
        cls.folder = os.path.join(cls.keys.name, "packages")
        signer("prepare", key, cls.folder)
        return {"packages_dir": cls.folder}

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.keys.cleanup()

    def fetch(self, target, fault=None):
        return self.request(target, headers={"X-Vireko-Fault": fault} if fault else None)

    def test_the_package_and_its_signature_in_every_form(self):
        status, _, package = self.fetch("/packages/update.cab")
        self.assertEqual(status, 200)
        status, response, signature = self.fetch("/packages/update.cab.sig")
        self.assertEqual((status, len(signature)), (200, 64))
        self.assertEqual(response.getheader("Content-Length"), "64")
        self.assertEqual(self.last()["route"], "signature")
        self.assertTrue(verifies(self.public, package, signature))

        tampered = self.fetch("/packages/update.cab", "tamper=1")[2]
        self.assertEqual(len(tampered), len(package))
        self.assertEqual(sum(a != b for a, b in zip(tampered, package)), 1)
        self.assertFalse(verifies(self.public, tampered, signature))

        other = self.fetch("/packages/update.cab.sig", "signature=other-key")[2]
        self.assertEqual(len(other), 64)
        self.assertFalse(verifies(self.public, package, other))
        self.assertEqual(self.fetch("/packages/update.cab.sig", "signature=missing")[0], 404)
        self.assertEqual(self.fetch("/packages/other.cab.sig")[0], 404)

    def test_cut_forms_end_the_connection_early(self):
        self.service.arm({"match": "signature", "count": 1, "knobs": {"cut": 20}})
        answer = self.raw_get("/packages/update.cab.sig")
        status, headers, body = support.parse_response(answer)
        self.assertEqual((status, headers["content-length"], len(body)), (200, "64", 20))
        self.service.arm({"match": "package", "count": 1, "knobs": {"cut": 10}})
        status, headers, body = support.parse_response(self.raw_get("/packages/update.cab"))
        self.assertEqual(len(body), 10)
        self.assertGreater(int(headers["content-length"]), 10)


class UnsignedStandIn(support.ServiceTestCase):
    def test_the_stand_in_package_has_no_signature(self):
        self.assertEqual(self.request("/packages/update.cab")[0], 200)
        status, _, body = self.request("/packages/update.cab.sig")
        self.assertEqual(status, 404)
        self.assertIn(b"package_signer", body)


if __name__ == "__main__":
    unittest.main()
