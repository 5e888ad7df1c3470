#!/usr/bin/env python3
"""Splits a build's tests into two ctest runs that go side by side, each with a display
(and, for the Windows build, a Wine prefix) of its own, so that two GUI tests run at once.

Usage: split-tests.py [cost file] < tests.json
Reads `ctest --show-only=json-v1` (all tests, no selection) on standard input and prints
two lines: the tests of the first run and of the second, as values for ctest's -I option.
An empty second line means the second run has nothing to do.

Only a test whose locks are all its own to each run (the display's pointer, places inside
the Wine prefix) can go to the second run. Everything else stays in the first, above all
a test that holds a fixed loopback port or the build folder: ctest's locks hold within one
run only. The tests that can move are shared out so that both runs end about together:
by the times of earlier runs where ctest kept them (its CTestCostData.txt, given as the
cost file), else by rough figures. The second run goes one test at a time, so that no
more tests run at once than before the split plus one.
"""
import json
import os
import sys

OWN_TO_EACH_RUN = ("x11_pointer", "wine_")
# Seconds, where no earlier time is known: a GUI test that holds a fixed port runs the
# whole program against its servers; the first run's other tests run two at a time.
DEFAULT_COST = {"fixed GUI": 10.0, "GUI": 2.0, "fixed": 1.0, "other": 1.0}


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def kind(test):
    props = properties(test)
    gui = "gui" in props.get("LABELS", [])
    own = all(lock.startswith(OWN_TO_EACH_RUN) for lock in props.get("RESOURCE_LOCK", []))
    if not own:
        return "fixed GUI" if gui else "fixed"
    return "GUI" if gui else "other"


def read_costs(path):
    costs = {}
    if not path or not os.path.exists(path):
        return costs
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("---"):
                break
            parts = line.rsplit(" ", 2)
            if len(parts) == 3:
                try:
                    costs[parts[0]] = float(parts[2])
                except ValueError:
                    pass
    return costs


class Run:
    """A run's tests and its expected length: the first runs two tests at a time beside
    its GUI tests, which go one by one; the second runs one test at a time."""

    def __init__(self, parallel):
        self.parallel = parallel
        self.numbers = []
        self.gui = 0.0
        self.other = 0.0

    def length(self, gui=0.0, other=0.0):
        if not self.parallel:
            return self.gui + gui + self.other + other
        return max(self.gui + gui, (self.gui + gui + self.other + other) / 2)

    def add(self, number, cost, is_gui):
        self.numbers.append(number)
        if is_gui:
            self.gui += cost
        else:
            self.other += cost


def split(tests, costs):
    first, second = Run(parallel=True), Run(parallel=False)
    movable = []
    for number, test in enumerate(tests, start=1):
        test_kind = kind(test)
        cost = costs.get(test["name"], DEFAULT_COST[test_kind])
        if test_kind in ("GUI", "other"):
            movable.append((cost, number, test_kind == "GUI"))
        else:
            first.add(number, cost, test_kind == "fixed GUI")
    # The longest first, each to the run it lengthens least.
    for cost, number, is_gui in sorted(movable, reverse=True):
        extra = {"gui": cost} if is_gui else {"other": cost}
        run = first if first.length(**extra) <= second.length(**extra) else second
        run.add(number, cost, is_gui)
    return sorted(first.numbers), sorted(second.numbers)


def as_option(numbers):
    # Start, end and stride 0 select no range: only the numbers listed.
    return ",".join(["0", "0", "0"] + [str(n) for n in numbers]) if numbers else ""


def main():
    costs = read_costs(sys.argv[1] if len(sys.argv) > 1 else None)
    first, second = split(json.load(sys.stdin)["tests"], costs)
    print(as_option(first))
    print(as_option(second))


if __name__ == "__main__":
    main()
