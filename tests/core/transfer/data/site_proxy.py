"""A small FTP proxy with the SITE method, for the upload tests.

The client logs in at the proxy (USER/PASS checked against the arguments),
names the target with "SITE host" or "SITE host:port", and from then on every
byte of the control connection is relayed to the target and back. Data
connections go straight to the target: on loopback the proxy and the target
share the address, so the port of a passive reply is reachable as it is.

Usage: site_proxy.py PORT_FILE LOG_FILE USER PASSWORD
The chosen port is written to PORT_FILE; every command received before the
relay starts is appended to LOG_FILE (PASS without its value).
"""

import socket
import sys
import threading

from test_sockets import announce, pump

port_file, log_file, proxy_user, proxy_password = sys.argv[1:5]
log_lock = threading.Lock()


def log(line):
    with log_lock:
        with open(log_file, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def serve(client):
    reader = client.makefile("rb")
    client.sendall(b"220 Portelo test proxy ready\r\n")
    user = None
    logged_in = False
    while True:
        raw = reader.readline()
        if not raw:
            client.close()
            return
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        verb, _, argument = line.partition(" ")
        verb = verb.upper()
        log("PASS ****" if verb == "PASS" else line)
        if verb == "USER":
            user = argument
            client.sendall(b"331 Password required\r\n")
        elif verb == "PASS":
            logged_in = user == proxy_user and argument == proxy_password
            client.sendall(b"230 Proxy login ok\r\n" if logged_in else b"530 Proxy login incorrect\r\n")
        elif verb == "PWD" and logged_in:
            client.sendall(b'257 "/" is the proxy\r\n')
        elif verb == "SITE" and logged_in:
            host, _, port = argument.partition(":")
            try:
                upstream = socket.create_connection((host, int(port or 21)), timeout=5)
                upstream.settimeout(None)
                greeting = upstream.makefile("rb").readline()
            except (OSError, ValueError):
                client.sendall(b"530 Cannot connect to the target\r\n")
                continue
            if not greeting.startswith(b"220"):
                client.sendall(b"530 Target refused the connection\r\n")
                upstream.close()
                continue
            client.sendall(b"200 Connected to the target\r\n")
            threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
            # The client waits for each reply, so the reader holds nothing more.
            pump(client, upstream)
            return
        elif verb == "QUIT":
            client.sendall(b"221 Bye\r\n")
            client.close()
            return
        else:
            client.sendall(b"530 Log in and name the target with SITE first\r\n")


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    announce(port_file, server.getsockname()[1])
    while True:
        client, _ = server.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


main()
