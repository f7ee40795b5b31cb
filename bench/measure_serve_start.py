#!/usr/bin/python3
"""How soon a book started with --serve hands over its address.

Runs BOOK --serve (no display) again and again and measures the time from
starting the process to the address's line on its standard output; prints
the median and the slowest run in milliseconds, and a JSON line with both.

    bench/measure_serve_start.py BOOK [--runs 20]
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import time


def once(book):
    env = dict(os.environ)
    env.pop('DISPLAY', None)
    env.pop('WAYLAND_DISPLAY', None)
    start = time.perf_counter()
    process = subprocess.Popen([book, '--serve'], stdout=subprocess.PIPE, env=env)
    line = process.stdout.readline()
    elapsed = time.perf_counter() - start
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)
    if not line.startswith(b'http://127.0.0.1:'):
        raise SystemExit('no address from %s --serve: %r' % (book, line))
    return elapsed * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('book')
    parser.add_argument('--runs', type=int, default=20)
    args = parser.parse_args()
    once(args.book)  # the book's file in the page cache, as for a reader
    times = [once(args.book) for _ in range(args.runs)]
    median, slowest = statistics.median(times), max(times)
    print('address handed over: median %.1f ms, slowest %.1f ms (%d runs)' % (median, slowest, args.runs))
    print(json.dumps({'serve_address_median_ms': round(median, 2), 'serve_address_max_ms': round(slowest, 2)}))
    return 0


if __name__ == '__main__':
    sys.exit(main())
