#!/usr/bin/env python3
"""clang-tidy (Debian's, 14) over the project's own sources (src/ and tools/, with the headers
under them), the checks of .clang-tidy, in parallel. Exits 1 on any finding, 77 when clang-tidy
is missing (the test that runs it is then skipped).

    scripts/lint.py [BUILD_DIR]   a build with compile_commands.json (default: build/, which the
                                  release preset configures when it is missing)
    JOBS=N scripts/lint.py        parallel clang-tidy processes

A file that passed is not read again until what the compiler sees of it changes: each pass is
remembered in BUILD_DIR/lint-passed under a hash of the file as preprocessed (the file and every
header it includes, with the build's options), the checks and clang-tidy's version. So the
sources_pass_lint test takes minutes of CPU on a fresh build and seconds after a small change.
"""
import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
OWN = (str(ROOT / "src") + "/", str(ROOT / "tools") + "/")


def preprocessed(entry):
    """The file as the compiler sees it: its command with -E in place of -c and -o."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            out.append(arg)
    if out and os.path.basename(out[0]) == "ccache":
        out = out[1:]
    result = subprocess.run(out + ["-E", "-P"], cwd=entry["directory"], capture_output=True)
    return result.stdout if result.returncode == 0 else None


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
    jobs = int(os.environ.get("JOBS", os.cpu_count() or 1))
    try:
        version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True).stdout
    except FileNotFoundError:
        print("lint: clang-tidy is missing (scripts/install-deps.sh --for-tests installs it)")
        return 77
    if not (build / "compile_commands.json").exists():
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    entries = [e for e in json.loads((build / "compile_commands.json").read_text())
               if os.path.join(e["directory"], e["file"]).startswith(OWN)]
    checks = (ROOT / ".clang-tidy").read_bytes()
    passed = build / "lint-passed"
    passed.mkdir(exist_ok=True)

    with tempfile.TemporaryDirectory() as commands:
        # The compile commands as clang reads them: without GCC's own vectoriser option.
        text = (build / "compile_commands.json").read_text()
        pathlib.Path(commands, "compile_commands.json").write_text(re.sub(r" -fvect-cost-model=[a-z]*", "", text))

        def lint(entry):
            source = os.path.join(entry["directory"], entry["file"])
            seen = preprocessed(entry)
            key = None
            if seen is not None:
                key = hashlib.sha256(version.encode() + checks + seen).hexdigest()
                if (passed / key).exists():
                    return source, None
            result = subprocess.run(["clang-tidy", "-p", commands, "-quiet", "--extra-arg=-Wno-unknown-warning-option",
                                     source], capture_output=True, text=True)
            if result.returncode != 0:
                return source, result.stdout + result.stderr
            if key is not None:
                (passed / key).touch()
            return source, None

        failed = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for source, findings in pool.map(lint, entries):
                if findings is not None:
                    failed += 1
                    print(findings)
        print(f"lint: {len(entries)} files, {failed} with findings")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
