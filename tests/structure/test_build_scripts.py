#!/usr/bin/env python3
"""The build scripts: the README's two commands in their order (run.sh, then the
test script) share build/, and the plain suite configured there after the game's
configuration still registers the whole suite; every ctest call fails when it
finds no test instead of reporting success."""
import os
import re
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.environ.get("QB_SOURCE_DIR", os.path.join(HERE, "..", ".."))
BUILD = os.environ.get("QB_BUILD_DIR", os.getcwd())
SCRIPTS = ("tools/run.sh", "tools/test.sh", ".ci/run", "README.md")


def read(rel):
    with open(os.path.join(TOP, rel), encoding="utf-8") as f:
        return f.read()


def configure(purpose, build):
    subprocess.run([os.path.join(TOP, "tools", "configure.sh"), purpose, build], check=True,
                   stdout=subprocess.DEVNULL)


def registered_tests(build):
    listing = subprocess.run(["ctest", "-N"], cwd=build, check=True, capture_output=True, text=True).stdout
    match = re.search(r"Total Tests: (\d+)", listing)
    return int(match.group(1)) if match else 0


class BuildScripts(unittest.TestCase):
    def test_the_scripts_configure_build_through_the_shared_step(self):
        self.assertRegex(read("tools/run.sh"), r'configure\.sh" game "\$top/build"')
        self.assertRegex(read("tools/test.sh"), r"(?m)^suite plain build\b")
        for rel in ("tools/run.sh", "tools/test.sh"):
            self.assertNotRegex(read(rel), r"(?m)^\s*cmake -S", rel + " configures on its own")

    def test_the_plain_suite_after_the_game_build_registers_every_test(self):
        with tempfile.TemporaryDirectory() as tmp:
            build = os.path.join(tmp, "build")
            configure("game", build)
            self.assertEqual(registered_tests(build), 0)
            configure("plain", build)
            self.assertEqual(registered_tests(build), registered_tests(BUILD))

    def test_every_ctest_call_fails_when_it_finds_no_test(self):
        for rel in SCRIPTS:
            for line in read(rel).splitlines():
                if re.search(r"\bctest\b", line) and not line.lstrip().startswith("#"):
                    self.assertIn("--no-tests=error", line, rel)


if __name__ == "__main__":
    unittest.main(verbosity=2)
