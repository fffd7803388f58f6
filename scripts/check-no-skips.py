#!/usr/bin/env python3
"""Fails when CTest's JUnit report (ctest --output-junit) holds a skipped
test, and names each one with CTest's reason.

Usage: check-no-skips.py <report.xml>

CTest marks a test skipped when it declared so: an end-to-end script exiting
with its SKIP_RETURN_CODE (77, tests/support/skip.bash), or a GoogleTest test
printing "[  SKIPPED ]" (GTEST_SKIP), which gtest_discover_tests turns into a
SKIP_REGULAR_EXPRESSION. Either leaves a <skipped> element in its testcase.
"""

import sys
import xml.etree.ElementTree as ElementTree

report = sys.argv[1]
try:
    suite = ElementTree.parse(report).getroot()
except (OSError, ElementTree.ParseError) as error:
    print(f"cannot read the CTest report {report}: {error}")
    sys.exit(1)

skipped = [(case.get("name"), case.find("skipped").get("message", ""))
           for case in suite.iter("testcase") if case.find("skipped") is not None]
if skipped:
    print(f"{len(skipped)} test(s) skipped, which counts as a failure here:")
    for name, reason in skipped:
        print(f"    {name} ({reason})")
    sys.exit(1)
