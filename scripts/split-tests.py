#!/usr/bin/env python3
"""Splits a build's tests into two ctest runs that go side by side, each with a display
and a Wine prefix of its own, so that two GUI tests can run at once.

Reads `ctest --show-only=json-v1` (all tests, no selection) on standard input and prints
two lines: the tests of the first run and of the second, as values for ctest's -I option.
An empty second line means the second run has nothing to do.

The second run takes every other GUI test whose locks are all its own: the display's
pointer and places inside the Wine prefix. Everything else, above all a test that holds a
fixed loopback port, stays in the first run, where ctest's locks keep working.
"""
import json
import sys

OWN_TO_EACH_RUN = ("x11_pointer", "wine_")


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def movable(test):
    props = properties(test)
    if "gui" not in props.get("LABELS", []):
        return False
    return all(lock.startswith(OWN_TO_EACH_RUN) for lock in props.get("RESOURCE_LOCK", []))


def split(tests):
    first, second = [], []
    moved = 0
    for number, test in enumerate(tests, start=1):
        if movable(test):
            moved += 1
            (second if moved % 2 == 1 else first).append(number)
        else:
            first.append(number)
    return first, second


def as_option(numbers):
    # Start, end and stride 0 select no range: only the numbers listed.
    return ",".join(["0", "0", "0"] + [str(n) for n in numbers]) if numbers else ""


def main():
    first, second = split(json.load(sys.stdin)["tests"])
    print(as_option(first))
    print(as_option(second))


if __name__ == "__main__":
    main()
