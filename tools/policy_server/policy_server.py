#!/usr/bin/python3
"""Reference policy server for tests and the demo.

Serves HTTPS with TLS 1.2 only and answers a POST of a sealed "LauncherReq" with a
sealed "LauncherResp" carrying the configured version, archive URL and digest. Sealing
(space padding, AES-256-ECB, Base64) and the key derivation are done here with our own
code and python3-cryptography, never with the launcher's.

The key pieces and the mixing string come from --key-pieces/--key-mix, else from a CMake
cache (--cmake-cache build/CMakeCache.txt), else from the project's defaults in
cmake/ZentrivoSettings.cmake, so a launcher built with other values interoperates.

Fault switches make the replies the launcher must refuse or survive; see --help.
Run with /usr/bin/python3 (Debian's python3-cryptography).
"""

import argparse
import base64
import json
import os
import re
import signal
import socket
import ssl
import sys
import threading

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SETTINGS = os.path.join(HERE, "..", "..", "cmake", "ZentrivoSettings.cmake")


# --- key derivation ------------------------------------------------------------------

def _gf_multiply(a, b):
    product = 0
    while b:
        if b & 1:
            product ^= a
        a = ((a << 1) ^ 0x11B) if a & 0x80 else (a << 1)
        b >>= 1
    return product


def _inverse_sbox():
    """The AES inverse S-box, computed from the field arithmetic of FIPS-197."""
    inverse = [0] * 256
    for x in range(256):
        if x == 0:
            b = 0
        else:
            b = next(y for y in range(1, 256) if _gf_multiply(x, y) == 1)
        s = b
        for shift in range(1, 5):
            s ^= ((b << shift) | (b >> (8 - shift))) & 0xFF
        inverse[s ^ 0x63] = x
    return inverse


def derive_key(pieces, mix):
    """32 bytes: the even-indexed pieces, three rounds of XOR with the mix and substitution."""
    table = _inverse_sbox()
    key = [pieces[i] for i in range(0, 64, 2)]
    for _ in range(3):
        for i in range(32):
            key[i] = table[key[i] ^ mix[i % 32]]
    return bytes(key)


def _read_cmake_cache(path):
    values = {}
    with open(path, encoding="utf-8", errors="replace") as cache:
        for line in cache:
            match = re.match(r"^(ZENTRIVO_KEY_PIECES|ZENTRIVO_KEY_MIX):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def _read_default_settings(path):
    values = {}
    with open(path, encoding="utf-8") as settings:
        text = settings.read()
    for name in ("ZENTRIVO_KEY_PIECES", "ZENTRIVO_KEY_MIX"):
        match = re.search(r"set\(" + name + r'\s+"((?:[^"\\]|\\.)*)"', text)
        if match:
            values[name] = re.sub(r"\\(.)", r"\1", match.group(1))
    return values


def load_key(args):
    values = {}
    if args.cmake_cache:
        values = _read_cmake_cache(args.cmake_cache)
    elif not (args.key_pieces and args.key_mix):
        values = _read_default_settings(DEFAULT_SETTINGS)
    pieces_hex = args.key_pieces or values.get("ZENTRIVO_KEY_PIECES", "")
    mix = args.key_mix or values.get("ZENTRIVO_KEY_MIX", "")
    pieces = bytes.fromhex(pieces_hex)
    mix_bytes = mix.encode("ascii")
    if len(pieces) != 64 or len(mix_bytes) != 32:
        sys.exit("policy_server: need 64 key pieces (128 hex digits) and a 32-character mix string")
    return derive_key(pieces, mix_bytes)


# --- sealing -------------------------------------------------------------------------

def seal(key, plain):
    if len(plain) % 16:
        plain += b" " * (16 - len(plain) % 16)
    encryptor = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return base64.b64encode(encryptor.update(plain) + encryptor.finalize())


def unseal(key, sealed):
    data = base64.b64decode(sealed, validate=False)
    if not data or len(data) % 16:
        return b""
    decryptor = Cipher(algorithms.AES(key), modes.ECB()).decryptor()
    return decryptor.update(data) + decryptor.finalize()


# --- replies -------------------------------------------------------------------------

def requested_os(plain):
    try:
        return json.loads(plain.rstrip(b" ").decode("utf-8")).get("OS", "")
    except (ValueError, AttributeError):
        return ""


def response_text(args, os_caption):
    members = {
        "MSG": json.dumps(args.msg),
        "OS": json.dumps(args.os_echo if args.os_echo is not None else os_caption),
        "ZENVER": json.dumps(args.version),
        "URL": json.dumps(args.url),
        "HASH": json.dumps(args.hash),
    }
    for item in args.field_json:
        name, _, raw = item.partition("=")
        members[name] = raw
    for name in args.drop_field:
        members.pop(name, None)
    text = "{" + ",".join(json.dumps(k) + ":" + v for k, v in members.items()) + "}"
    if args.array_root:
        text = "[" + text + "]"
    return text + args.trailing


def response_body(args, key, plain_request):
    if args.body_raw is not None:
        return args.body_raw.encode("latin-1")
    if args.body_bytes is not None:
        return base64.b64encode(bytes(i % 256 for i in range(args.body_bytes)))
    text = response_text(args, requested_os(plain_request))
    return seal(key, text.encode("utf-8"))


def chunked(body, sizes):
    pieces, at = [], 0
    for size in sizes:
        pieces.append(body[at:at + size])
        at += size
    if at < len(body):
        pieces.append(body[at:])
    out = b"".join(b"%x\r\n%s\r\n" % (len(p), p) for p in pieces if p)
    return out + b"0\r\n\r\n"


REPLY_HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"


def http_reply(args, status, body):
    head = "HTTP/1.1 %s\r\nContent-Type: text/plain\r\nConnection: close\r\n" % status
    if args.chunked:
        head += "Transfer-Encoding: CHUNKED\r\n"
        body = chunked(body, args.chunk_sizes)
    else:
        head += "Content-Length: %d\r\n" % len(body)
    return head.encode("ascii") + b"\r\n" + body


def sized_reply(key, text, size):
    """A 200 reply of exactly size bytes: the sealed text padded with spaces, the rest of
    the room taken by a padding header."""
    pad_line = b"X-Padding: \r\n"
    length_line = b"Content-Length: %d\r\n" % size  # at least as long as the real one
    budget = size - len(REPLY_HEAD) - len(length_line) - len(pad_line) - 2
    plain = 3 * (budget // 4) // 16 * 16  # Base64 makes 4 characters of 3 bytes
    if plain < len(text):
        sys.exit("policy_server: --reply-size %d is too small for the answer" % size)
    body = seal(key, text + b" " * (plain - len(text)))
    head = REPLY_HEAD + b"Content-Length: %d\r\n" % len(body)
    filler = size - len(head) - len(pad_line) - 2 - len(body)
    return head + b"X-Padding: " + b"x" * filler + b"\r\n\r\n" + body


ENDLESS_PIECE = b"QUFB" * 16384


# --- connections ---------------------------------------------------------------------

class Server:
    def __init__(self, args, key, context):
        self.args = args
        self.key = key
        self.context = context
        self.stop = threading.Event()
        self.record_lock = threading.Lock()

    def read_request(self, tls):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = tls.recv(4096)
            if not chunk:
                return None
            data += chunk
            if len(data) > 1 << 20:
                return None
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        length = 0
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "content-length":
                length = int(value.strip() or 0)
        while len(body) < length:
            chunk = tls.recv(4096)
            if not chunk:
                break
            body += chunk
        parts = lines[0].split(" ")
        path = parts[1] if len(parts) > 1 else ""
        return head.decode("latin-1"), path, body

    def record(self, head, path, body, plain):
        if not self.args.record:
            return
        entry = {"head": head, "path": path, "body": body.decode("latin-1"), "plain_hex": plain.hex()}
        with self.record_lock, open(self.args.record, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    def serve(self, connection):
        connection.settimeout(self.args.io_timeout)
        if connection.family != socket.AF_UNIX:
            # Small writes leave at once, so a trickle reaches the client byte by byte.
            connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.args.delay_handshake and self.stop.wait(self.args.delay_handshake):
            connection.close()
            return
        try:
            tls = self.context.wrap_socket(connection, server_side=True)
        except (ssl.SSLError, OSError):
            connection.close()
            return
        try:
            request = self.read_request(tls)
            if request is None:
                return
            head, path, body = request
            plain = unseal(self.key, body)
            self.record(head, path, body, plain)
            if self.args.stall:
                self.stop.wait()
                return
            if path != self.args.path:
                tls.sendall(http_reply(self.args, "404 Not Found", b""))
            elif self.args.endless:
                self.send_endless(tls)
            else:
                self.send_reply(tls, self.reply(plain))
            if not self.args.no_close_notify:
                tls.unwrap()  # close_notify, then wait for the client's
        except (ssl.SSLError, OSError, ValueError):
            pass
        finally:
            # Without unwrap() the socket closes with no close_notify.
            tls.close()

    def reply(self, plain):
        if self.args.reply_size is not None:
            text = response_text(self.args, requested_os(plain)).encode("utf-8")
            return sized_reply(self.key, text, self.args.reply_size)
        return http_reply(self.args, "200 OK", response_body(self.args, self.key, plain))

    def send_reply(self, tls, data):
        if not self.args.trickle:
            tls.sendall(data)
            return
        self.send_trickled(tls, data, self.args.trickle)  # one TLS record per byte

    def send_trickled(self, target, data, interval):
        """Sends data one byte per interval; False when the server stopped meanwhile."""
        for at in range(len(data)):
            target.sendall(data[at:at + 1])
            if self.stop.wait(interval):
                return False
        return True

    def send_endless(self, tls):
        """A valid reply header, then bytes until the client or the server gives up."""
        tls.sendall(REPLY_HEAD + b"\r\n")
        while not self.stop.is_set():
            tls.sendall(ENDLESS_PIECE)

    def relay(self, client):
        """Serves the connection behind a raw TCP relay that passes what the server sends
        on one byte per --trickle-tcp interval: the handshake trickles as well."""
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        inner, outer = socket.socketpair()
        threading.Thread(target=self.serve, args=(inner,), daemon=True).start()
        threading.Thread(target=self.pump, args=(client, outer, 0), daemon=True).start()
        self.pump(outer, client, self.args.trickle_tcp)
        client.close()
        outer.close()

    def pump(self, source, target, interval):
        try:
            while not self.stop.is_set():
                data = source.recv(4096)
                if not data:
                    break
                if not interval:
                    target.sendall(data)
                    continue
                if not self.send_trickled(target, data, interval):
                    return
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def run(self, listener):
        handler = self.relay if self.args.trickle_tcp else self.serve
        while not self.stop.is_set():
            try:
                connection, _ = listener.accept()
            except OSError:
                break
            threading.Thread(target=handler, args=(connection,), daemon=True).start()


def parse_args(argv):
    p = argparse.ArgumentParser(description="Reference policy server (HTTPS, TLS 1.2, sealed JSON).")
    p.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=0, help="port; 0 picks a free one (printed as 'PORT n')")
    p.add_argument("--port-file", help="also write the port to this file")
    p.add_argument("--cert", help="server certificate (PEM)")
    p.add_argument("--key", help="server private key (PEM)")
    p.add_argument("--path", default="/channel/policy", help="request path served (others get 404)")
    p.add_argument("--version", default="1.0.0", help='"ZENVER" of the reply')
    p.add_argument("--url", default="", help='"URL" of the reply')
    p.add_argument("--hash", default="", help='"HASH" of the reply (Base64 SHA-256)')
    p.add_argument("--key-pieces", help="the 64 key pieces, 128 hex digits")
    p.add_argument("--key-mix", help="the 32-character mixing string")
    p.add_argument("--cmake-cache", help="read the key settings from this CMakeCache.txt")
    p.add_argument("--print-key", action="store_true", help="print the derived key in hex and exit")
    p.add_argument("--record", help="append each request (head, path, body, unsealed hex) as a JSON line")
    p.add_argument("--io-timeout", type=float, default=30.0, help="per-connection socket time-out, s")
    faults = p.add_argument_group("faults")
    faults.add_argument("--chunked", action="store_true", help='reply with "Transfer-Encoding: CHUNKED"')
    faults.add_argument("--chunk-sizes", type=lambda s: [int(x) for x in s.split(",") if x], default=[],
                        help="sizes of the first chunks, e.g. 4,5 (the rest is one more chunk)")
    faults.add_argument("--trailing", default="", help="text appended after the JSON before sealing")
    faults.add_argument("--os-echo", help='"OS" to echo instead of the request\'s')
    faults.add_argument("--msg", default="LauncherResp", help='"MSG" of the reply')
    faults.add_argument("--field-json", action="append", default=[],
                        help='NAME=JSON: a member as raw JSON, e.g. ZENVER=5 or URL={"a":1}')
    faults.add_argument("--drop-field", action="append", default=[], help="leave a member out")
    faults.add_argument("--array-root", action="store_true", help="wrap the reply document in an array")
    faults.add_argument("--body-raw", help="send this text as the body, unsealed (e.g. not Base64)")
    faults.add_argument("--body-bytes", type=int, help="send Base64 of this many bytes as the body")
    faults.add_argument("--stall", action="store_true", help="read the request and never answer")
    faults.add_argument("--no-close-notify", action="store_true",
                        help="close the connection after the reply without a TLS close_notify")
    faults.add_argument("--reply-size", type=int,
                        help="make the whole HTTP reply exactly this many bytes (the sealed answer "
                             "padded with spaces, the rest in a padding header)")
    faults.add_argument("--endless", action="store_true",
                        help="answer with a valid reply header, then bytes until the client closes")
    faults.add_argument("--trickle", type=float, metavar="SECONDS",
                        help="send the reply one byte (one TLS record) per SECONDS")
    faults.add_argument("--trickle-tcp", type=float, metavar="SECONDS",
                        help="put a raw TCP relay in front that passes what the server sends on one "
                             "byte per SECONDS, the TLS handshake included")
    faults.add_argument("--delay-handshake", type=float, metavar="SECONDS",
                        help="wait this long before answering the client's TLS handshake")
    return p.parse_args(argv)


def main(argv):
    args = parse_args(argv)
    key = load_key(args)
    if args.print_key:
        print(key.hex())
        return 0
    if not args.cert or not args.key:
        sys.exit("policy_server: --cert and --key are required")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(16)
    port = listener.getsockname()[1]
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w", encoding="ascii") as out:
            out.write("%d\n" % port)
        os.replace(temporary, args.port_file)
    print("PORT %d" % port, flush=True)

    server = Server(args, key, context)

    def stop(_signum, _frame):
        server.stop.set()
        listener.close()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.run(listener)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
