#!/usr/bin/python3
"""Decodes a stored message with Python's standard MIME parser for tests.

mail_parts.py OUTDIR MESSAGE writes the attachment's bytes to OUTDIR/attachment and the
text part's decoded text to OUTDIR/text, and prints the decoded header fields and the
attachment's content type and file name as NAME=value lines.

mail_parts.py OUTDIR PART... first joins message/partial parts (RFC 2046 5.2.2): all of
one id, numbers 1 to total each once, bodies in order; the joined message is then decoded
as above, with "parts=N" and the first part's outer fields as "outer-NAME=value".
"""
import email
import email.parser
import email.policy
import os
import sys

FIELDS = ("From", "To", "Subject", "Date", "Message-ID", "Disposition-Notification-To")


def join_parts(paths):
    pieces = {}
    ids = set()
    total = None
    first = None
    for path in paths:
        with open(path, "rb") as f:
            raw = f.read()
        head, _, body = raw.partition(b"\r\n\r\n")
        outer = email.parser.BytesHeaderParser(policy=email.policy.default).parsebytes(head)
        if outer.get_content_type() != "message/partial":
            sys.exit(f"{path} is not message/partial")
        ids.add(outer.get_param("id"))
        number = int(outer.get_param("number"))
        total = int(outer.get_param("total"))
        if number in pieces:
            sys.exit(f"part {number} twice")
        pieces[number] = body
        if number == 1:
            first = outer
    if len(ids) != 1 or sorted(pieces) != list(range(1, total + 1)):
        sys.exit(f"parts do not make one message: ids {ids}, numbers {sorted(pieces)}")
    for name in FIELDS:
        if first[name] is not None:
            print(f"outer-{name}={first[name]}")
    print(f"parts={total}")
    return b"".join(pieces[n] for n in range(1, total + 1))


def main():
    out = sys.argv[1]
    paths = sys.argv[2:]
    if len(paths) == 1:
        with open(paths[0], "rb") as f:
            raw = f.read()
    else:
        raw = join_parts(paths)
    message = email.message_from_bytes(raw, policy=email.policy.default)
    for name in FIELDS:
        if message[name] is not None:
            print(f"{name}={message[name]}")
    print(f"multipart={message.is_multipart()}")
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            with open(os.path.join(out, "attachment"), "wb") as f:
                f.write(part.get_payload(decode=True) or b"")
            print(f"attachment-type={part.get_content_type()}")
            print(f"attachment-name={part.get_filename()}")
        elif part.get_content_type() == "text/plain":
            with open(os.path.join(out, "text"), "w", encoding="utf-8") as f:
                f.write(part.get_content())
            print(f"text-charset={part.get_content_charset()}")
    print(f"defects={len(message.defects)}")


if __name__ == "__main__":
    main()
