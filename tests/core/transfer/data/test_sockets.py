"""What the upload tests' small Python servers share: telling the test their
port, and relaying bytes between two sockets."""

import os
import socket


def announce(port_file, port):
    """Writes the port to port_file in one step, so the test never reads half of it."""
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.replace(port_file + ".tmp", port_file)


def pump(source, target):
    """Relays bytes from source to target until either side closes, then shuts both down."""
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
