#!/usr/bin/python3
"""Writes link/tests/fixtures/golden.json: reference values for the phone
link's key derivation, proofs, sealed boxes and message lines, computed with
Debian's python3-cryptography and the standard json module, independently of
the C++ code that the tests check against them.

Run: /usr/bin/python3 tools/make_link_golden.py
"""
import base64
import hashlib
import hmac
import json
import pathlib

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

LABEL = b"talvero-link-pairing-v1"
PURPOSE = "PAIR"


def derive_key(code: str, salt: bytes, mac_id: str) -> bytes:
    material = code.encode() + salt + mac_id.encode()
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=LABEL).derive(material)


def proof(key: bytes, challenge: str) -> str:
    return base64.b64encode(hmac.new(key, challenge.encode(), hashlib.sha256).digest()).decode()


def line(message: dict) -> str:
    text = json.dumps(message, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    return text.replace("/", "\\/") + "\n"


def main() -> None:
    assert len(LABEL) == 23
    derivations = []
    for code, salt, mac_id in [
        ("042917", bytes(range(16)), "8C3F0E2A-5B1D-4E7A-9C2B-1F0A3D4E5B6C"),
        ("000000", bytes([0xFF] * 16), "00000000-0000-4000-8000-000000000000"),
        ("999999", bytes(range(100, 116)), "F1E2D3C4-B5A6-4978-8695-A4B3C2D1E0F9"),
    ]:
        key = derive_key(code, salt, mac_id)
        derivations.append({"code": code, "salt": base64.b64encode(salt).decode(), "macID": mac_id,
                            "key": key.hex()})

    key = bytes.fromhex(derivations[0]["key"])
    challenge = base64.b64encode(bytes(range(200, 216))).decode()  # contains "/" and "+"
    proofs = [
        {"key": key.hex(), "challenge": PURPOSE, "proof": proof(key, PURPOSE)},
        {"key": key.hex(), "challenge": challenge, "proof": proof(key, challenge)},
    ]

    nonce = bytes(range(12))
    plain = "a recording\u00e9".encode() * 5
    sealed = [
        {"key": key.hex(), "plain": plain.hex(), "box": (nonce + AESGCM(key).encrypt(nonce, plain, None)).hex()},
        {"key": key.hex(), "plain": "", "box": (nonce + AESGCM(key).encrypt(nonce, b"", None)).hex()},
    ]

    every_key = {"type": "transcript", "version": 1, "deviceName": "Study phone", "macName": "Desk \u00e9",
                 "macID": "8C3F0E2A-5B1D-4E7A-9C2B-1F0A3D4E5B6C", "salt": "ab/cd+ef/gh==",
                 "challenge": challenge, "proof": proofs[1]["proof"], "ok": True,
                 "reason": "a \"quoted\" reason", "text": "one/two\nthree", "duration": 1.5,
                 "byteCount": 41943068}
    lines = [
        {"message": {"type": "hello", "version": 1, "deviceName": "Study phone"}},
        {"message": every_key},
        {"message": {"type": "pair", "version": 1, "proof": "a/b/c=", "deviceName": "x"}},
        {"message": {"type": "error", "version": 1, "ok": False, "reason": "Incorrect pairing code."}},
    ]
    for entry in lines:
        entry["line"] = line(entry["message"])

    out = {"label": LABEL.decode(), "purpose": PURPOSE, "derivations": derivations, "proofs": proofs,
           "sealed": sealed, "lines": lines}
    path = pathlib.Path(__file__).resolve().parent.parent / "link" / "tests" / "fixtures" / "golden.json"
    path.write_text(json.dumps(out, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
