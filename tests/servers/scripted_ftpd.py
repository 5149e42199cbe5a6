#!/usr/bin/python3
"""FTP server with scripted listings, for tests of listing walks.

Serves --root read-write for the user "tester" (password "pw"). A LIST of
a folder /P answers with the bytes of <listings>/<P with "/" as "_">.txt when
that file exists (the listing a hostile or broken server would send), and
with the real listing otherwise. Prints "READY <port>" once it listens.
Run with Debian's /usr/bin/python3 (python3-pyftpdlib).
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class ScriptedHandler(FTPHandler):
    listings = None

    def ftp_LIST(self, path):
        virtual = self.fs.fs2ftp(path).rstrip("/") or "/"
        name = virtual.strip("/").replace("/", "_") or "_root"
        scripted = os.path.join(self.listings, name + ".txt")
        if os.path.isfile(scripted):
            with open(scripted, "rb") as f:
                data = f.read()
            self.push_dtp_data(data, isproducer=False, cmd="LIST")
            return path
        return FTPHandler.ftp_LIST(self, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--listings", required=True)
    args = parser.parse_args()
    authorizer = DummyAuthorizer()
    authorizer.add_user("tester", "pw", args.root, perm="elradfmwMT")
    ScriptedHandler.authorizer = authorizer
    ScriptedHandler.listings = args.listings
    ScriptedHandler.passive_ports = None
    server = FTPServer(("127.0.0.1", args.port), ScriptedHandler)
    print("READY %d" % args.port, flush=True)
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    sys.exit(main())
