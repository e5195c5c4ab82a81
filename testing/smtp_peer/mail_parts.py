#!/usr/bin/python3
"""Decodes a stored message with Python's standard MIME parser for tests.

mail_parts.py MESSAGE OUTDIR writes the attachment's bytes to OUTDIR/attachment and the
text part's decoded text to OUTDIR/text, and prints the decoded header fields and the
attachment's content type and file name as NAME=value lines.
"""
import email
import email.policy
import os
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    out = sys.argv[2]
    for name in ("From", "To", "Subject", "Date", "Message-ID", "Disposition-Notification-To"):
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
