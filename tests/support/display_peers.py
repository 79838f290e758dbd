#!/usr/bin/env python3
"""Scripted display servers for the real window's tests, each printing where it listens
once it does, then serving until it is stopped.

  display_peers.py x11 unix FIRST MODE   an X server on the abstract socket of the first
                                         free display from FIRST (Xlib tries it first);
                                         prints the display's number
  display_peers.py x11 tcp:HOST FIRST MODE  the same on HOST at port 6000 + display
  display_peers.py closing PATH DELAY    a Unix socket at PATH that closes each connection
                                         DELAY seconds after it took it ("never": holds
                                         it); prints "ready"

The X server's MODE: "silent" takes each connection and never reads from it; "hold" answers an opening of a protocol revision no server speaks
(11.65535) with the answer that it is not spoken, and holds any other opening without a
word (as a server that hangs once a client connects); "tell" reads each opening as the X
protocol lays it out and prints "opening MAJOR.MINOR NAME DATA" (the authorization's name
and data in hex, "-" when empty), then answers that the revision is not spoken."""

import socket
import struct
import sys
import threading
import time


def read_exactly(connection, size):
    data = b""
    while len(data) < size:
        piece = connection.recv(size - len(data))
        if not piece:
            return None
        data += piece
    return data


def padded(size):
    return (size + 3) // 4 * 4


def refuse_revision(connection):
    reason = b"Protocol version mismatch"
    connection.sendall(struct.pack("<BBHHH", 0, len(reason), 11, 0, padded(len(reason)) // 4)
                       + reason + b"\0" * (padded(len(reason)) - len(reason)))


def serve_x11(connection, mode, held):
    if mode == "silent":
        held.append(connection)
        return
    head = read_exactly(connection, 12)
    if head is None or head[0:1] != b"l":
        connection.close()
        return
    major, minor, name_size, data_size = struct.unpack("<HHHH", head[2:10])
    auth = read_exactly(connection, padded(name_size) + padded(data_size)) if name_size or data_size else b""
    if auth is None:
        connection.close()
        return
    if mode == "tell":
        name = auth[:name_size]
        data = auth[padded(name_size):padded(name_size) + data_size]
        print("opening %d.%d %s %s" % (major, minor, name.hex() or "-", data.hex() or "-"), flush=True)
    if mode == "tell" or minor == 0xFFFF:
        refuse_revision(connection)
        connection.close()
    else:
        held.append(connection)


def x11(listen, first, mode):
    for number in range(first, first + 500):
        if listen == "unix":
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            address = "\0/tmp/.X11-unix/X%d" % number
        else:
            server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            address = (listen.split(":", 1)[1], 6000 + number)
        try:
            server.bind(address)
            break
        except OSError:
            server.close()
    else:
        sys.exit("no free display from %d" % first)
    server.listen(16)
    print(number, flush=True)
    held = []
    while True:
        connection, _ = server.accept()
        serve_x11(connection, mode, held)


def closing(path, delay):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(16)
    print("ready", flush=True)
    held = []

    def close_later(connection):
        time.sleep(float(delay))
        connection.close()

    while True:
        connection, _ = server.accept()
        if delay == "never":
            held.append(connection)
        else:
            threading.Thread(target=close_later, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    if sys.argv[1] == "x11":
        x11(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif sys.argv[1] == "closing":
        closing(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
