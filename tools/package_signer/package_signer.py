#!/usr/bin/python3
"""Signs update packages the way the client checks them: a detached Ed25519 signature of
the whole file (64 bytes) beside it as <package>.sig, with PyNaCl (Debian python3-nacl).

    package_signer.py keygen KEY          a new key pair in KEY (unless it exists); prints the public key
    package_signer.py public KEY          prints the public key: the client's update_public_key
    package_signer.py sign KEY PACKAGE... writes PACKAGE.sig for each package
    package_signer.py prepare KEY FOLDER  the local service's package folder: its stand-in
                                          update.cab, update.cab.sig and, for tests of a wrong
                                          signer, update.cab.other-key.sig made with a key of
                                          the moment that is thrown away

KEY holds the private key's 32-byte seed as 64 hexadecimal digits, readable by its owner
only. Keys made here are development keys: they belong in a build folder, never in the
repository.
"""

import argparse
import os
import sys

import nacl.encoding
import nacl.exceptions
import nacl.signing

HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE_DIR = os.path.join(os.path.dirname(HERE), "search_service")
PACKAGE = "update.cab"


class SignerError(Exception):
    pass


def read_key(path):
    try:
        with open(path, encoding="ascii") as f:
            text = f.read().strip()
    except OSError as error:
        raise SignerError("cannot read the key %s: %s" % (path, error.strerror))
    if len(text) != 64:
        raise SignerError("%s does not hold a key (64 hexadecimal digits)" % path)
    try:
        return nacl.signing.SigningKey(text.encode("ascii"), encoder=nacl.encoding.HexEncoder)
    except (ValueError, TypeError, nacl.exceptions.CryptoError):
        raise SignerError("%s does not hold a key (64 hexadecimal digits)" % path)


def public_hex(key):
    return key.verify_key.encode(encoder=nacl.encoding.HexEncoder).decode("ascii")


def keygen(path):
    """The key in path, made first when there is none; returns it."""
    if os.path.exists(path):
        return read_key(path)
    key = nacl.signing.SigningKey.generate()
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    temporary = path + ".tmp"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="ascii") as f:
        f.write(key.encode(encoder=nacl.encoding.HexEncoder).decode("ascii") + "\n")
    os.replace(temporary, path)
    return key


def signature(key, data):
    return key.sign(data).signature


def write_file(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def sign(key, package):
    with open(package, "rb") as f:
        data = f.read()
    write_file(package + ".sig", signature(key, data))


def prepare(key, folder):
    sys.path.insert(0, SERVICE_DIR)
    import catalogue
    import media
    version = catalogue.Catalogue.load().service["update"]["version"]
    data = media.stand_in_package(version)
    os.makedirs(folder, exist_ok=True)
    package = os.path.join(folder, PACKAGE)
    write_file(package, data)
    write_file(package + ".sig", signature(key, data))
    write_file(os.path.join(folder, PACKAGE + ".other-key.sig"), signature(nacl.signing.SigningKey.generate(), data))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Signs Vireko update packages (detached Ed25519).")
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("keygen", "public"):
        commands.add_parser(name).add_argument("key")
    signing = commands.add_parser("sign")
    signing.add_argument("key")
    signing.add_argument("packages", nargs="+")
    preparing = commands.add_parser("prepare")
    preparing.add_argument("key")
    preparing.add_argument("folder")
    args = parser.parse_args(argv)
    try:
        if args.command == "keygen":
            print(public_hex(keygen(args.key)))
        elif args.command == "public":
            print(public_hex(read_key(args.key)))
        elif args.command == "sign":
            key = read_key(args.key)
            for package in args.packages:
                sign(key, package)
        else:
            prepare(read_key(args.key), args.folder)
    except (SignerError, OSError) as error:
        print("package_signer: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
