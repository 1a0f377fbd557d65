#!/usr/bin/env python3
"""Compares the cases the test programs list with those the suite ran.

    suite-cases.py LISTED XML_DIR

LISTED holds the --gtest_list_tests output of every program, XML_DIR the
GoogleTest XML report of every CTest entry. Prints listed_cases, run_cases,
and each case not run exactly once (none when nothing was lost); exits 1
when there is any.
"""
import collections
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree


def listed(path):
    cases = []
    suite = None
    for line in pathlib.Path(path).read_text(errors="replace").splitlines():
        line = re.sub(r"  +#.*", "", line)
        if line.startswith("  ") and suite:
            cases.append(suite + "." + line.strip())
        elif line.endswith("."):
            suite = line[:-1]
    return cases


def ran(folder):
    counts = collections.Counter()
    for report in sorted(pathlib.Path(folder).glob("*.xml")):
        for case in ElementTree.parse(report).iter("testcase"):
            if case.get("result", "completed") != "suppressed":
                counts[case.get("classname") + "." + case.get("name")] += 1
    return counts


def main():
    expected = collections.Counter(listed(sys.argv[1]))
    actual = ran(sys.argv[2])
    print("listed_cases", sum(expected.values()))
    print("run_cases", sum(actual.values()))
    differences = sorted(case for case in expected.keys() | actual.keys() if actual[case] != expected[case])
    print("cases_not_run_once", len(differences))
    for case in differences:
        print("  %s: listed %d, run %d" % (case, expected[case], actual[case]))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
