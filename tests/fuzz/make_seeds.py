#!/usr/bin/python3
"""Writes the starting inputs of the fuzz targets, one folder per target, from the test
fixtures and from the real tools: replies sealed as the reference policy server seals
them, PE files of the installation-check tests, ELF files linked with a package note,
ZIP files written by Info-ZIP zip and by Python's zipfile.

    /usr/bin/python3 tests/fuzz/make_seeds.py --out DIR --cmake-cache BUILD/CMakeCache.txt
"""
import argparse
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "policy_server"))
import policy_server  # noqa: E402  (sealing as the server does it)

CAPTION = "Debian GNU/Linux 12 (bookworm)"


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def key_of(cache):
    values = policy_server._read_cmake_cache(cache)
    return policy_server.derive_key(bytes.fromhex(values["ZENTRIVO_KEY_PIECES"]),
                                    values["ZENTRIVO_KEY_MIX"].encode("ascii"))


def reply(body, chunk_sizes=None, status="200 OK"):
    head = "HTTP/1.1 %s\r\nContent-Type: text/plain\r\nConnection: close\r\n" % status
    if chunk_sizes is not None:
        head += "Transfer-Encoding: CHUNKED\r\n"
        body = policy_server.chunked(body, chunk_sizes)
    else:
        head += "Content-Length: %d\r\n" % len(body)
    return head.encode("ascii") + b"\r\n" + body


def policy_reply_seeds(folder, key):
    document = ('{"MSG":"LauncherResp","OS":"%s","ZENVER":"2.3.4",'
                '"URL":"https://dl.test/z.zip","HASH":"aGFzaA=="}' % CAPTION)
    sealed = policy_server.seal(key, document.encode("utf-8"))
    # The first byte picks the entry: 0 raw reply, 1 sealed body, 2 document, 3 round trip.
    write(folder, "reply-plain", b"\0" + reply(sealed))
    write(folder, "reply-chunked", b"\0" + reply(sealed, [4, 5, 64]))
    write(folder, "reply-chunk-extension", b"\0" + reply(sealed, [100]).replace(b"\r\n64\r\n", b"\r\n64;x=1\r\n"))
    write(folder, "reply-404", b"\0" + reply(sealed, status="404 Not Found"))
    write(folder, "reply-no-blank-line", b"\0HTTP/1.1 200 OK\r\nContent-Length: 4\r\n")
    write(folder, "body-sealed", b"\1" + sealed)
    write(folder, "body-short", b"\1" + policy_server.seal(key, b"x")[:10])
    write(folder, "document", b"\2" + document.encode("utf-8"))
    write(folder, "document-array", b"\2[" + document.encode("utf-8") + b"]")
    write(folder, "document-comment", b"\2/* c */" + document.encode("utf-8") + b"\n// end")
    write(folder, "round-trip", b"\3" + document.encode("utf-8"))


def text_seeds(folder, texts):
    for i, text in enumerate(texts):
        write(folder, "seed-%02d" % i, text)


def file_version_seeds(folder, work):
    fixtures = os.path.join(ROOT, "tests", "system", "fixtures")
    for name in sorted(os.listdir(fixtures)):
        if name.endswith(".exe"):
            shutil.copy(os.path.join(fixtures, name), os.path.join(folder, name))
    source = os.path.join(work, "start.c")
    write(work, "start.c", "void _start(void) {}\n")
    for bits in ("64", "32"):
        output = os.path.join(folder, "elf%s-package-note" % bits)
        subprocess.run(["cc", "-m" + bits, "-nostdlib", "-static", "-s", "-Wl,-N",
                        "-Xlinker", '--package-metadata={"type":"deb","name":"zentrivo","version":"7.4.2-1"}',
                        "-o", output, source], check=True, stderr=subprocess.DEVNULL)


def unzip_seeds(folder, work):
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "bin"))
    write(tree, "Setup.exe", "#!/bin/sh\necho setup\n")
    write(tree, "bin/tool.exe", "tool " * 40)
    write(tree, "empty.txt", "")
    os.chmod(os.path.join(tree, "Setup.exe"), 0o755)
    for name, options in (("infozip.zip", []), ("infozip-stored.zip", ["-0"]),
                          ("infozip-no-folders.zip", ["-D"])):
        subprocess.run(["zip", "-q", "-r", *options, os.path.join(folder, name), "."], cwd=tree, check=True)
    streamed = subprocess.run(["zip", "-q", "-", "-"], input=b"streamed data\n" * 8,
                              stdout=subprocess.PIPE, check=True).stdout
    write(folder, "infozip-streamed.zip", streamed)

    def python_zip(name, entries, compression=zipfile.ZIP_DEFLATED):
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w", compression) as archive:
            for entry_name, content, mode in entries:
                info = zipfile.ZipInfo(entry_name)
                info.create_system = 3
                info.external_attr = mode << 16 | (0x10 if entry_name.endswith("/") else 0)
                info.compress_type = compression
                archive.writestr(info, content)
        write(folder, name, data.getvalue())

    python_zip("python-folders.zip", [("data/", "", 0o40755), ("data/readme.txt", "read me", 0o100644),
                                      ("setup.exe", "MZ" + "x" * 100, 0o100755)])
    python_zip("python-stored.zip", [("a.txt", "a", 0o100600), ("b\\c.exe", "bc", 0o100644)],
               zipfile.ZIP_STORED)
    python_zip("python-utf8.zip", [("Größe.txt", "ü", 0o100644)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--cmake-cache", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    folder = lambda target: os.path.join(args.out, target)  # noqa: E731
    for target in ("policy_reply_fuzz", "url_fuzz", "address_file_fuzz", "crl_file_name_fuzz",
                   "file_version_fuzz", "unzip_fuzz"):
        os.makedirs(folder(target))

    policy_reply_seeds(folder("policy_reply_fuzz"), key_of(args.cmake_cache))
    text_seeds(folder("url_fuzz"), [
        "https://policy.orvanta.example/channel/policy", "https://localhost:8443/channel/policy?x=1",
        "http://127.0.0.1/p", "https://host:/path", "https://host", "ftp://h:1:2/x"])
    text_seeds(folder("address_file_fuzz"), [
        "https://policy.orvanta.example/channel/policy", "https://policy2.orvanta.example/channel/policy",
        "https://policy.orvanta.example/channel/policy\n", "https://policy.orvanta.example/channel/policy\0tail",
        "x" * 600])
    text_seeds(folder("crl_file_name_fuzz"), [
        "http://crl.example/ca.crl", "http://crl.example/a/b/", "http://crl.example/..", "ca.crl",
        "ldap://dir.example/cn=CA,o=Example?certificateRevocationList", "http://x/a\\b.crl",
        "http://x/%2e%2e", "http://x/Größe.crl"])
    with tempfile.TemporaryDirectory() as work:
        file_version_seeds(folder("file_version_fuzz"), work)
        unzip_seeds(folder("unzip_fuzz"), work)


if __name__ == "__main__":
    main()
