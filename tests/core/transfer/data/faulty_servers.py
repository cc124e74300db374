"""Two small servers with faults, for the upload tests.

drop-first: a TCP relay in front of a real server that resets the first
connection it accepts at once and relays every later one, as a line that
drops at night and is back a moment later.

ftp MODE: a tiny FTP server that stores every upload in ROOT, but shorter
than received for MODE "truncate" (SIZE tells the stored size) and
"nosize" (no SIZE; "LIST name" tells it), and whole for MODE "nothing"
(neither SIZE nor LIST) and "busy-once" (the first STOR of the server's
life is answered "450", as by a server that is busy for a moment; SIZE
tells the stored size).

Usage: faulty_servers.py PORT_FILE drop-first TARGET_PORT
       faulty_servers.py PORT_FILE ftp MODE ROOT
The chosen port on 127.0.0.1 is written to PORT_FILE.
"""

import os
import socket
import socketserver
import struct
import sys
import threading

from test_sockets import announce, pump

port_file, kind = sys.argv[1:3]


def drop_first(target_port):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    announce(port_file, listener.getsockname()[1])
    first = True
    while True:
        client, _ = listener.accept()
        if first:
            first = False
            # Linger 0: the close sends a reset, as a dropped line does.
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            client.close()
            continue
        server = socket.create_connection(("127.0.0.1", target_port))
        threading.Thread(target=pump, args=(client, server), daemon=True).start()
        threading.Thread(target=pump, args=(server, client), daemon=True).start()


class Ftp(socketserver.StreamRequestHandler):
    mode = "truncate"
    root = "."
    busy_replies_left = 1

    def reply(self, line):
        self.wfile.write((line + "\r\n").encode())

    def data_connection(self):
        connection, _ = self.passive.accept()
        self.passive.close()
        return connection

    def path(self, name):
        return os.path.join(self.root, os.path.basename(name))

    def handle(self):
        self.passive = None
        self.reply("220 faulty test server")
        for raw in self.rfile:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            verb, _, argument = line.partition(" ")
            verb = verb.upper()
            if verb == "USER":
                self.reply("331 password please")
            elif verb == "PASS":
                self.reply("230 logged in")
            elif verb == "PWD":
                self.reply('257 "/" is the current directory')
            elif verb == "CWD":
                self.reply("250 ok")
            elif verb == "TYPE":
                self.reply("200 ok")
            elif verb == "REST":
                self.reply("350 ok")
            elif verb in ("EPSV", "PASV"):
                self.passive = socket.socket()
                self.passive.bind(("127.0.0.1", 0))
                self.passive.listen(1)
                port = self.passive.getsockname()[1]
                if verb == "EPSV":
                    self.reply("229 Entering Extended Passive Mode (|||%d|)" % port)
                else:
                    self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
            elif verb == "STOR" and self.mode == "busy-once" and Ftp.busy_replies_left > 0:
                Ftp.busy_replies_left -= 1
                self.passive.close()
                self.reply("450 file busy, try again later")
            elif verb == "STOR":
                self.reply("150 send it")
                connection = self.data_connection()
                received = b""
                while True:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    received += chunk
                connection.close()
                whole = self.mode in ("nothing", "busy-once")
                stored = received if whole else received[: len(received) // 2]
                with open(self.path(argument), "wb") as f:
                    f.write(stored)
                self.reply("226 stored")
            elif verb == "SIZE" and self.mode in ("truncate", "busy-once"):
                if os.path.exists(self.path(argument)):
                    self.reply("213 %d" % os.path.getsize(self.path(argument)))
                else:
                    self.reply("550 no such file")
            elif verb == "LIST" and self.mode == "nosize":
                self.reply("150 listing")
                connection = self.data_connection()
                name = os.path.basename(argument)
                if os.path.exists(self.path(name)):
                    size = os.path.getsize(self.path(name))
                    connection.sendall(("-rw-r--r--   1 ftp ftp %12d Dec 14 05:00 %s\r\n" % (size, name)).encode())
                connection.close()
                self.reply("226 done")
            elif verb == "DELE":
                try:
                    os.remove(self.path(argument))
                    self.reply("250 deleted")
                except OSError:
                    self.reply("550 no such file")
            elif verb == "QUIT":
                self.reply("221 bye")
                return
            else:
                self.reply("502 not implemented")


def ftp(mode, root):
    Ftp.mode = mode
    Ftp.root = root
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Ftp)
    server.daemon_threads = True
    announce(port_file, server.server_address[1])
    server.serve_forever()


if kind == "drop-first":
    drop_first(int(sys.argv[3]))
else:
    ftp(sys.argv[3], sys.argv[4])
