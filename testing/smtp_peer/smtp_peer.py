#!/usr/bin/python3
"""An SMTP server for tests (aiosmtpd on loopback) that stores every message it takes.

Each accepted message goes to MAILDIR/<n>.eml (the bytes as received) with the envelope
recipients in MAILDIR/<n>.rcpt. With --cert and --key it offers STARTTLS; with --user and
--password-file it offers AUTH (only after STARTTLS) and requires it. --refuse ADDRESS
answers 550 to that recipient; --implicit-tls speaks TLS from the first byte instead of
offering STARTTLS; --no-ehlo answers EHLO with 502, as a server that knows only HELO.
"""
import argparse
import os
import signal
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Store:
    def __init__(self, folder, refused):
        self.folder = folder
        self.refused = refused
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address in self.refused:
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".tmp", "wb") as out:
            out.write(envelope.original_content)
        with open(base + ".rcpt", "w") as out:
            out.write("\n".join(envelope.rcpt_tos) + "\n")
        os.rename(base + ".tmp", base + ".eml")
        return "250 OK stored"


class OldStore(Store):
    """A server of the time before EHLO: it knows HELO only."""

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        return ["502 5.5.2 command not recognized"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password-file")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--no-ehlo", action="store_true")
    args = parser.parse_args()

    kwargs = {"data_size_limit": 0}
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        # TLS from the first byte, or STARTTLS.
        kwargs["ssl_context" if args.implicit_tls else "tls_context"] = context
    if args.user:
        with open(args.password_file, "rb") as f:
            password = f.read()
        user = args.user.encode()

        def authenticate(server, session, envelope, mechanism, data):
            good = isinstance(data, LoginPassword) and data.login == user and \
                data.password == password
            return AuthResult(success=good, handled=False)

        kwargs["authenticator"] = authenticate
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = True

    store = (OldStore if args.no_ehlo else Store)(args.maildir, set(args.refuse))
    controller = Controller(store, hostname="127.0.0.1",
                            port=args.port, **kwargs)
    controller.start()
    print("listening", flush=True)
    signal.signal(signal.SIGTERM, lambda *unused: sys.exit(0))
    try:
        signal.pause()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
