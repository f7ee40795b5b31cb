#!/usr/bin/env python3
"""Process-level measurements of the viewer, against a bare WebKitGTK window.

  measure_viewer_start.py --bin BUILD/bin --out RESULTS.json

Start-up: wall time from spawning a program to its exit, for a book built
from the sample and for onebook_bare_webkit_window serving the same folder.
Both leave at their first finished page (the viewer through
ONEBOOK_QUIT_AFTER_FIRST_PAGE=1), so what is timed is start to first page
plus the shutdown both pay alike. Runs alternate between the two so that a
change in the machine's load hits both.

The same for the GTK 4 window when the build has it: the bare WebKitGTK
6.0 window (onebook_bare_webkit6_window) is timed beside the others, and
with --gtk4 (as root) the book is timed once more where GTK 3's libraries
are hidden from it, in a private mount namespace with /dev/null bound over
them, so that it opens its GTK 4 window; the bare WebKitGTK 6.0 window is
then also timed through the same namespace, so that both pay for it.

With --attribution the bare WebKitGTK window is also timed with what the
viewer's web view carries beyond it, one piece at a time (its content
filter, its frame script in a script world of its own, both), to tell what
each costs the start.

Contents: start to first page of a book whose contents tree, shown at start,
holds 100,000 nodes side by side, next to the sample's start.

Memory: the viewer's own process (not WebKit's helper processes) with a
book of about 500 MB open, against the same book without its bulk. The
viewer is left running until its memory has settled after the first page,
read from /proc/PID/smaps_rollup and stopped with SIGTERM, on which it
closes as usual.

Everything runs under one X server: the caller's DISPLAY, or an Xvfb the
harness starts for the whole measurement, so that no run pays for an X
server's start. All files are made in one temporary folder, removed at the
end, whatever happens.
"""
import argparse
import datetime
import itertools
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "books", "sample"))

# book.ini keys that open a message box: a box waits for a click, which
# would stop the clock with no one to press OK.
MESSAGE_BOX_KEYS = ("start=", "close=")

# The memory books: the same settings and page; the large one carries its
# bulk as pictures that deflate does not shrink, so the book file is as big
# as its source.
MEMORY_BOOK_INI = (
    "[cSettings]\r\n"
    "DATA=1111111111100001000000000000201110\r\n"
    "home=index.htm\r\n"
    "[cEve]\r\nwidth=960\r\nheight=700\r\n"
    "[cInfo]\r\ntitle=Memory measurement\r\n")
MEMORY_BOOK_PAGE = (
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Memory</title></head>"
    "<body><h1>A page of a large book</h1><p>The rest of the book is pictures.</p></body></html>\n")
PICTURE_MB = 25
# Random bytes hold every 4-byte sequence now and then, the archive's
# markers too, and deflate stores incompressible bytes as they are: the
# builder would refuse such a picture. Both markers hold "!#"; breaking
# every "!#" (one place in 65536) keeps the pictures incompressible.
MARKER_PART = b"!#"
MARKER_PART_BROKEN = b"!$"
CONTENTS_NODES = 100000
CONTENTS_BOOK_INI = (
    "[cSettings]\r\n"
    "DATA=1111111111100001000000000000201110\r\n"
    "home=index.htm\r\n"
    "[cInfo]\r\ntitle=Contents measurement\r\n"
    "[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n")
SETTLE_SAMPLES = 5          # memory unchanged over this many samples...
SETTLE_INTERVAL_S = 0.2     # ...this far apart
SETTLE_FIRST_S = 2.0        # and not before this long after the start
SETTLE_LIMIT_S = 20.0


class MeasurementError(Exception):
    pass


def log(text):
    print(f"[viewer-start] {text}", file=sys.stderr, flush=True)


# ---------------------------------------------------------------- processes

def group_members(group):
    """Live process ids whose process group is `group`. Zombies do not
    count: a helper orphaned by the program's exit waits, dead, for
    whoever adopted it to reap it, which may take a while."""
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold blanks and parentheses: fields follow the last ')'.
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[2]) == group and fields[0] != "Z":
            members.append(int(name))
    return members


def clear_group(group, limit_s=3.0):
    """Waits for a finished run's helpers to go, then kills what is left,
    so that no run's teardown takes CPU from the next run."""
    deadline = time.monotonic() + limit_s
    while group_members(group) and time.monotonic() < deadline:
        time.sleep(0.01)
    for pid in group_members(group):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def has_web_process(group):
    """Whether WebKit's web process, which renders the page, has started."""
    for pid in group_members(group):
        try:
            with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as f:
                if f.read().startswith("WebKitWebProces"):
                    return True
        except OSError:
            pass
    return False


def kill_group(group):
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass


def spawn(argv, env, stderr_fd):
    """Starts argv in a process group of its own (WebKit's helpers join it)."""
    return os.posix_spawn(argv[0], argv, env, setpgroup=0,
                          file_actions=[(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                                        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                        (os.POSIX_SPAWN_DUP2, stderr_fd, 2)])


def error_text(stderr_file):
    stderr_file.seek(0)
    lines = stderr_file.read().decode("utf-8", "replace").splitlines()
    # WebKit's usual complaints on a bare machine say nothing about the run.
    lines = [line for line in lines if "D-Bus" not in line and "a11y bus" not in line]
    return "\n".join(lines[-10:])


def timed_run(argv, env, timeout_s):
    """Wall and CPU seconds (the program's own process) from spawn to exit."""
    with tempfile.TemporaryFile() as stderr_file:
        start = time.perf_counter()
        pid = spawn(argv, env, stderr_file.fileno())
        timer = threading.Timer(timeout_s, lambda: kill_group(pid))
        timer.start()
        try:
            _, status, usage = os.wait4(pid, 0)
            wall = time.perf_counter() - start
        finally:
            timer.cancel()
            clear_group(pid)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            how = (f"exit status {os.WEXITSTATUS(status)}" if os.WIFEXITED(status)
                   else f"signal {os.WTERMSIG(status)} (timeout {timeout_s} s?)")
            raise MeasurementError(f"{os.path.basename(argv[0])} ended with {how}:\n{error_text(stderr_file)}")
        return wall, usage.ru_utime + usage.ru_stime


# ---------------------------------------------------------------- memory

def read_memory_kb(pid):
    """Pss and Rss of one process, in kB."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup", encoding="utf-8") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Pss", "Rss"):
                values[key] = int(rest.split()[0])
    return values["Pss"], values["Rss"]


def group_pss_kb(group):
    total = 0
    for pid in group_members(group):
        try:
            total += read_memory_kb(pid)[0]
        except (OSError, KeyError):
            pass  # gone, or a zombie
    return total


def settled_memory(argv, env):
    """The viewer's memory once its first page is shown and it has settled."""
    with tempfile.TemporaryFile() as stderr_file:
        pid = spawn(argv, env, stderr_file.fileno())
        ended = False
        try:
            start = time.monotonic()
            samples = []
            while True:
                time.sleep(SETTLE_INTERVAL_S)
                done, status = os.waitpid(pid, os.WNOHANG)
                if done:
                    ended = True
                    raise MeasurementError(f"the viewer ended by itself (status {status}):\n"
                                           f"{error_text(stderr_file)}")
                samples.append(read_memory_kb(pid))
                elapsed = time.monotonic() - start
                # A web process stands for a page on its way; steady memory
                # after that says the page is done.
                recent = [pss for pss, _ in samples[-SETTLE_SAMPLES:]]
                steady = len(recent) == SETTLE_SAMPLES and max(recent) - min(recent) < 256
                if elapsed >= SETTLE_FIRST_S and steady and has_web_process(pid):
                    break
                if elapsed > SETTLE_LIMIT_S:
                    raise MeasurementError("the viewer's memory did not settle")
            pss, rss = samples[-1]
            total = group_pss_kb(pid)
            processes = len(group_members(pid))
        except BaseException:
            kill_group(pid)
            if not ended:
                os.waitpid(pid, 0)
            clear_group(pid)
            raise
        os.kill(pid, signal.SIGTERM)
        timer = threading.Timer(10, lambda: kill_group(pid))
        timer.start()
        try:
            _, status = os.waitpid(pid, 0)
        finally:
            timer.cancel()
            clear_group(pid)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            raise MeasurementError(f"the viewer did not close cleanly on SIGTERM (status {status}):\n"
                                   f"{error_text(stderr_file)}")
        return {"ui_pss_kB": pss, "ui_rss_kB": rss, "all_pss_kB": total, "processes": processes}


# ---------------------------------------------------------------- books

def build_book(onebook, source, book):
    result = subprocess.run([onebook, "build", source, "-o", book], capture_output=True, text=True)
    if result.returncode != 0:
        raise MeasurementError(f"onebook build {source} failed:\n{result.stderr}")


def prepare_sample(work, onebook):
    """The sample book without its message boxes, and the folder it came from."""
    source = os.path.join(work, "sample")
    shutil.copytree(SAMPLE, source)
    ini = os.path.join(source, "book.ini")
    with open(ini, encoding="utf-8", newline="") as f:
        lines = f.read().splitlines(keepends=True)
    with open(ini, "w", encoding="utf-8", newline="") as f:
        f.writelines(line for line in lines if not line.lstrip().lower().startswith(MESSAGE_BOX_KEYS))
    book = os.path.join(work, "sample-book")
    build_book(onebook, source, book)
    return source, book


def write_memory_source(folder, bulk_mb):
    os.makedirs(os.path.join(folder, "pictures"))
    with open(os.path.join(folder, "book.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(MEMORY_BOOK_INI)
    with open(os.path.join(folder, "index.htm"), "w", encoding="utf-8") as f:
        f.write(MEMORY_BOOK_PAGE)
    left = bulk_mb
    number = 0
    while left > 0:
        size = min(PICTURE_MB, left)
        number += 1
        picture = os.urandom(size << 20).replace(MARKER_PART, MARKER_PART_BROKEN)
        with open(os.path.join(folder, "pictures", f"photo{number:03}.jpg"), "wb") as f:
            f.write(picture)
        left -= size


def prepare_memory_book(work, onebook, name, bulk_mb):
    source = os.path.join(work, name + "-source")
    book = os.path.join(work, name + "-book")
    write_memory_source(source, bulk_mb)
    try:
        build_book(onebook, source, book)
    finally:
        # Only one copy of the bulk stays on disk.
        shutil.rmtree(source)
    return book


def prepare_contents_book(work, onebook):
    """A one-page book whose contents hold CONTENTS_NODES nodes at the top level."""
    source = os.path.join(work, "contents-source")
    os.makedirs(source)
    with open(os.path.join(source, "book.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(CONTENTS_BOOK_INI)
    with open(os.path.join(source, "index.htm"), "w", encoding="utf-8") as f:
        f.write(MEMORY_BOOK_PAGE)
    with open(os.path.join(source, "contents.txt"), "w", encoding="utf-8") as f:
        f.writelines(f"Entry {number} = index.htm#e{number}\n" for number in range(CONTENTS_NODES))
    book = os.path.join(work, "contents-book")
    build_book(onebook, source, book)
    return book


# ---------------------------------------------------------------- X server

class XServer:
    """The caller's display, or an Xvfb of our own for the whole measurement."""

    def __init__(self):
        self.process = None
        self.display = os.environ.get("DISPLAY")

    def __enter__(self):
        if self.display:
            return self
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            raise MeasurementError("no DISPLAY and no Xvfb to start")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [xvfb, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()  # written once the server accepts clients
        if not number:
            self.process.kill()
            raise MeasurementError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *_):
        if self.process:
            self.process.terminate()
            self.process.wait()


# ---------------------------------------------------------------- runs

def summary(name, book, book_path, runs):
    walls = [wall for wall, _ in runs]
    cpus = [cpu for _, cpu in runs]
    return {"name": name, "kind": "wall_time", "book": book, "runs": len(runs),
            "book_MB": os.path.getsize(book_path) / (1 << 20),
            "wall_s": walls, "median_s": statistics.median(walls), "min_s": min(walls),
            "cpu_median_s": statistics.median(cpus)}


# What the GTK 3 window needs and the GTK 4 one does not.
GTK3_LIBRARIES = ("libgtk-3.so.0", "libwebkit2gtk-4.1.so.0")


def gtk3_hider(work):
    """argv prefix that runs a program with GTK 3's libraries hidden."""
    paths = []
    for line in subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout.splitlines():
        fields = line.split()
        if fields and fields[0] in GTK3_LIBRARIES and "x86-64" in line:
            paths.append(os.path.realpath(fields[-1]))
    script = os.path.join(work, "hide-gtk3")
    with open(script, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nset -e\n")
        for path in sorted(set(paths)):
            f.write(f"mount --bind /dev/null '{path}'\n")
        f.write('exec "$@"\n')
    os.chmod(script, 0o755)
    return [shutil.which("unshare"), "-m", script]


def measure_start(args, env, sample_source, sample_book, bare, bare6):
    quit_env = dict(env, ONEBOOK_QUIT_AFTER_FIRST_PAGE="1")
    # (name, argv, environment), run in turn so that the machine's load
    # hits each alike.
    programs = [("viewer_start/viewer", [sample_book], quit_env),
                ("viewer_start/bare_webkit_window", [bare, sample_source, "index.htm"], env)]
    if args.attribution:
        for name, options in (("bare_with_filter", ["--content-filter"]), ("bare_with_script", ["--frame-script"]),
                              ("bare_with_both", ["--content-filter", "--frame-script"])):
            programs.append((f"viewer_start/{name}", [bare] + options + [sample_source, "index.htm"], env))
    if bare6:
        programs.append(("viewer_start/bare_webkit6_window", [bare6, sample_source, "index.htm"], env))
        if args.gtk4:
            hide = gtk3_hider(os.path.dirname(sample_book))
            programs.append(("viewer_start/viewer_gtk4", hide + [sample_book], quit_env))
            programs.append(("viewer_start/bare_webkit6_window_hidden", hide + [bare6, sample_source, "index.htm"], env))
    for _ in range(args.warmup):
        for _, argv, program_env in programs:
            timed_run(argv, program_env, args.timeout)
    runs = {name: [] for name, _, _ in programs}
    for _ in range(args.runs):
        for name, argv, program_env in programs:
            runs[name].append(timed_run(argv, program_env, args.timeout))
    log("start medians: " + ", ".join("%s %.3f s" % (name.split("/")[1], statistics.median(w for w, _ in runs[name]))
                                      for name, _, _ in programs))
    return [summary(name, "sample", sample_book, runs[name]) for name, _, _ in programs]


def measure_contents(args, env, work, onebook):
    book = prepare_contents_book(work, onebook)
    quit_env = dict(env, ONEBOOK_QUIT_AFTER_FIRST_PAGE="1")
    timed_run([book], quit_env, args.timeout)
    runs = [timed_run([book], quit_env, args.timeout) for _ in range(args.large_runs)]
    log("start with %d contents nodes: median %.3f s" % (CONTENTS_NODES, statistics.median(w for w, _ in runs)))
    return [summary("viewer_start/viewer_contents_100k", "100k contents", book, runs)]


def measure_memory(args, env, work, onebook):
    tiny = prepare_memory_book(work, onebook, "tiny", 0)
    log(f"building a book with {args.large_mb} MB of pictures")
    large = prepare_memory_book(work, onebook, "large", args.large_mb)
    try:
        rows = []
        # The GTK 4 window's too, where asked: GTK 3's libraries hidden.
        windows = [("viewer_memory", [])]
        if args.gtk4:
            windows.append(("viewer_memory_gtk4", gtk3_hider(work)))
        for (prefix, hide), (name, book) in itertools.product(windows, (("tiny", tiny), ("large", large))):
            readings = [settled_memory(hide + [book], env) for _ in range(args.memory_runs)]
            row = {"name": f"{prefix}/{name}", "kind": "memory", "book": name, "runs": len(readings),
                   "book_MB": os.path.getsize(book) / (1 << 20)}
            for key in ("ui_pss_kB", "ui_rss_kB", "all_pss_kB", "processes"):
                row[key] = statistics.median(reading[key] for reading in readings)
            rows.append(row)
            log(f"{prefix}, {name} book: UI PSS {row['ui_pss_kB'] / 1024:.1f} MB")
        # What opening a large book costs in time, beside the sample's start.
        quit_env = dict(env, ONEBOOK_QUIT_AFTER_FIRST_PAGE="1")
        timed_run([large], quit_env, args.timeout)
        runs = [timed_run([large], quit_env, args.timeout) for _ in range(args.large_runs)]
        rows.append(summary("viewer_start/viewer_large_book", "large", large, runs))
        return rows
    finally:
        os.remove(large)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder holding onebook, onebook-viewer and "
                        "onebook_bare_webkit_window")
    parser.add_argument("--out", required=True, help="where to write the JSON results")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--large-mb", type=int, default=500)
    parser.add_argument("--memory-runs", type=int, default=2)
    parser.add_argument("--large-runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds one run may take")
    parser.add_argument("--attribution", action="store_true", help="also time the bare window with the "
                        "viewer's content filter, its frame script and both")
    parser.add_argument("--gtk4", action="store_true",
                        help="also time the book's GTK 4 window, GTK 3's libraries hidden (needs root)")
    args = parser.parse_args()
    if args.runs < 1 or args.memory_runs < 1 or args.large_runs < 1 or args.warmup < 0 or args.large_mb < 1:
        parser.error("run counts and the book size must be positive")

    onebook = os.path.join(args.bin, "onebook")
    bare = os.path.join(args.bin, "onebook_bare_webkit_window")
    for program in (onebook, os.path.join(args.bin, "onebook-viewer"), bare):
        if not os.access(program, os.X_OK):
            sys.exit(f"measure_viewer_start: {program} is missing; build the viewer_start_programs target")

    work = tempfile.mkdtemp(prefix="onebook-viewer-start-")
    try:
        with XServer() as x:
            # A temporary folder of their own: what the programs leave
            # behind there shows, and goes with the rest.
            scratch = os.path.join(work, "tmp")
            os.mkdir(scratch)
            env = dict(os.environ, DISPLAY=x.display, TMPDIR=scratch)
            env.pop("ONEBOOK_QUIT_AFTER_FIRST_PAGE", None)
            sample_source, sample_book = prepare_sample(work, onebook)
            bare6 = os.path.join(args.bin, "onebook_bare_webkit6_window")
            if not os.access(bare6, os.X_OK):
                bare6 = None
            rows = measure_start(args, env, sample_source, sample_book, bare, bare6)
            rows += measure_contents(args, env, work, onebook)
            rows += measure_memory(args, env, work, onebook)
            server = "Xvfb started for the measurement" if x.process else f"DISPLAY {x.display}"
            left_behind = sorted(os.listdir(scratch))
            if left_behind:
                log("left behind in TMPDIR: " + ", ".join(left_behind))
    except MeasurementError as error:
        sys.exit(f"measure_viewer_start: {error}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    context = {"date": datetime.datetime.now().isoformat(timespec="seconds"), "host": platform.node(),
               "cpus": os.cpu_count(), "x_server": server, "warmup": args.warmup,
               "left_in_tmpdir": left_behind}
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump({"context": context, "process_measurements": rows}, f, indent=2)


if __name__ == "__main__":
    main()
