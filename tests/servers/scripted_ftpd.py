#!/usr/bin/python3
"""FTP server with scripted replies, for tests of odd servers.

Serves --root read-write for the user "tester" (password "pw"). A LIST of
a folder /P answers with the bytes of <listings>/<P with "/" as "_">.txt when
that file exists (the listing a hostile or broken server would send), and
with the real listing otherwise. --banner sets the greeting; each
--reply "VERB=code text" answers that command with the fixed reply instead
of carrying it out. --log names a file that gets every command line.
--refuse-flag FILE: when FILE exists, the next connection is greeted with
"421 Too many connections." and closed (logged as "REFUSED"), as a server
at its connection limit does, and FILE is removed; later connections are
served. (A flag file, so that the port probe at start counts for nothing.)
Prints "READY <port>" once it listens.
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
    replies = {}
    command_log = None
    refuse_flag = None

    def log_line(self, text):
        if self.command_log:
            with open(self.command_log, "a") as f:
                f.write(text + "\n")

    def handle(self):
        if self.refuse_flag and os.path.exists(self.refuse_flag):
            os.remove(self.refuse_flag)
            self.log_line("REFUSED")
            self.respond("421 Too many connections.")
            self.close_when_done()
            return
        FTPHandler.handle(self)

    def pre_process_command(self, line, cmd, arg):
        self.log_line("PASS (hidden)" if cmd == "PASS" else line)
        if cmd in self.replies:
            self.respond(self.replies[cmd])
            return
        if cmd in ("LIST", "NLST") and arg and arg.strip().startswith("-"):
            # Like most servers, take "ls" options such as "-a" (pyftpdlib
            # would read "-a " as a file name).
            parts = arg.strip().split(None, 1)
            arg = parts[1] if len(parts) > 1 else ""
        return FTPHandler.pre_process_command(self, line, cmd, arg)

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
    parser.add_argument("--banner", default=None)
    parser.add_argument("--reply", action="append", default=[])
    parser.add_argument("--log", default=None)
    parser.add_argument("--refuse-flag", default=None)
    args = parser.parse_args()
    authorizer = DummyAuthorizer()
    authorizer.add_user("tester", "pw", args.root, perm="elradfmwMT")
    ScriptedHandler.authorizer = authorizer
    ScriptedHandler.listings = args.listings
    ScriptedHandler.passive_ports = None
    ScriptedHandler.command_log = args.log
    ScriptedHandler.replies = dict(r.split("=", 1) for r in args.reply)
    ScriptedHandler.refuse_flag = args.refuse_flag
    if args.banner:
        ScriptedHandler.banner = args.banner
    server = FTPServer(("127.0.0.1", args.port), ScriptedHandler)
    print("READY %d" % args.port, flush=True)
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    sys.exit(main())
