#!/usr/bin/env python3
"""Runs every tolvi-cli example of the README, the man pages and the manual
as written, in order, against the simulated instrument, and fails on any that
does not end with exit status 0 (or prints an error line).

The examples are taken from the documents themselves: an indented line that
starts with "tolvi-cli ", without its trailing "# ..." comment; "[--json]"
runs once without and once with the option. The examples' ports stand for
the reader's own, so they are pointed at one simulated instrument: port 7
through the [Ports] section of app.txt in the per-user data folder (the
other numbered ports lead nowhere), a device path and a bridge address by putting the
instrument's in their place. The data folder lives in a temporary HOME, the
password is given in TOLVI_PASSWORD as the README says, and the sensor
refresh runs one short cycle ([Refresh] in app.txt).

Arguments: the source folder and the build folder.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

DOCUMENTS = ["README.md", "docs/man/tolvi-cli.1.rst", "docs/man/tolvi-sim.1.rst", "docs/manual/manual.rst"]
# Examples that need something this check cannot give, and why.
NEEDS_MORE = {
    "update": "asks the maker's update server",
    "/var/www/tolvi": "publishes into a web server's folder",
}
EXAMPLE = re.compile(r"^\s+(tolvi-cli\s.*)$")
COMMENT = re.compile(r"\s+#.*$")


def examples(source):
    found = []
    for name in DOCUMENTS:
        with open(os.path.join(source, name), encoding="utf-8") as document:
            for number, line in enumerate(document, 1):
                match = EXAMPLE.match(line.rstrip("\n"))
                if not match:
                    continue
                text = COMMENT.sub("", match.group(1)).strip()
                where = f"{name}:{number}"
                if "[--json]" in text:
                    found.append((where, text.replace(" [--json]", "")))
                    found.append((where, text.replace("[--json]", "--json")))
                else:
                    found.append((where, text))
    return found


def start_instrument(build):
    sim = subprocess.Popen([os.path.join(build, "sim", "tolvi-sim"), "--pty", "--tcp", "0"],
                           stdout=subprocess.PIPE, text=True)
    pty = network = None
    while pty is None or network is None:
        line = sim.stdout.readline()
        if not line:
            raise RuntimeError("tolvi-sim ended before it listened")
        if line.startswith("pty: "):
            pty = line[5:].strip()
        elif line.startswith("tcp: "):
            network = "net://" + line[5:].strip()
    return sim, pty, network


def main():
    source, build = sys.argv[1], sys.argv[2]
    sim, pty, network = start_instrument(build)
    failures = 0
    try:
        with tempfile.TemporaryDirectory() as home:
            data = os.path.join(home, ".local", "share", "Karvex", "Tolvi")
            os.makedirs(data)
            # Port 7 is the instrument; every other number of the first serial ports a
            # device that is not there (the numbers above stay free for --demo).
            ports = "".join(f"{n}={pty if n == 7 else os.path.join(home, f'none-{n}')}\r\n" for n in range(1, 33))
            with open(os.path.join(data, "app.txt"), "w", encoding="utf-8", newline="") as app:
                app.write("[Ports]\r\n" + ports + "[Refresh]\r\nCycles=1\r\nPRT=10\r\nLength=0.2\r\n")
            # "tolvi-cli" is the program with the tests' shorter pause after each
            # request (every request here is answered), which is most of a run's time.
            programs = os.path.join(home, "bin")
            os.makedirs(programs)
            os.symlink(os.path.join(build, "cli", "tolvi-cli-brisk"), os.path.join(programs, "tolvi-cli"))
            env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                       XDG_CONFIG_HOME=os.path.join(home, ".config"), TOLVI_PASSWORD="examples",
                       PATH=programs + os.pathsep + os.environ["PATH"])
            work = os.path.join(home, "work")
            os.makedirs(work)
            for where, text in examples(source):
                words = shlex.split(text.split("|")[0])
                command = next((w for w in words if w in NEEDS_MORE), None)
                if command:
                    print(f"skip {where}: {text} ({NEEDS_MORE[command]})")
                    continue
                line = re.sub(r"/dev/tty(USB|ACM|S)\d+", pty, text)
                line = re.sub(r"net://[\w.]+:(\d+|PORT)", network, line)
                run = subprocess.run(["bash", "-o", "pipefail", "-c", line], cwd=work, env=env,
                                     capture_output=True, text=True, timeout=300)
                errors = [l for l in run.stderr.splitlines() if l.startswith("tolvi-cli:")]
                if run.returncode != 0 or errors:
                    failures += 1
                    print(f"FAIL {where}: {text}\n  exit status {run.returncode}\n  " +
                          "\n  ".join(run.stderr.splitlines()[-5:]))
                else:
                    print(f"ok   {where}: {text}")
    finally:
        sim.terminate()
        sim.wait(timeout=30)
    if failures:
        print(f"{failures} example(s) do not run as written")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
