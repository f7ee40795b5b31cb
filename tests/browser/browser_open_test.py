#!/usr/bin/python3
"""A book started with --browser opens the reader's browser and ends after it.

The browser is headless Chromium, named by $BROWSER as a reader would name
theirs: the book must hand it the address it prints, stay while the page
is open, and end by itself (status 0) once the browser is gone and the
page's heartbeat has stopped. Exit status 77 when Chromium is missing.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CHROMIUM = '/usr/bin/chromium'
# The book ends this long after the last heartbeat of a shown page
# (serve/reader_presence.h), give or take its one-second watch.
SILENCE_SECONDS = 30


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--onebook', required=True)
    parser.add_argument('--viewer', required=True)
    args = parser.parse_args()
    if not os.path.exists(CHROMIUM):
        print('skipped: no', CHROMIUM)
        return 77
    folder = tempfile.mkdtemp(prefix='onebook-browser-open-')
    book_process = None
    try:
        source = os.path.join(folder, 'source')
        os.makedirs(source)
        with open(os.path.join(source, 'index.htm'), 'w') as page:
            page.write('<title>Only page</title><p>Hello</p>')
        book = os.path.join(folder, 'book')
        subprocess.run([args.onebook, 'build', source, '-o', book, '--viewer', args.viewer], check=True)

        # The browser records what it was asked to open, then opens it.
        record = os.path.join(folder, 'opened')
        profile = os.path.join(folder, 'profile')
        browser = os.path.join(folder, 'browser')
        with open(browser, 'w') as script:
            script.write('#!/bin/sh\necho $$ > %s.pid\nprintf %%s "$1" > %s\n'
                         'exec %s --headless=new --no-sandbox --disable-gpu --user-data-dir=%s "$1" >/dev/null 2>&1\n'
                         % (record, record, CHROMIUM, profile))
        os.chmod(browser, 0o755)
        env = dict(os.environ, BROWSER=browser)
        book_process = subprocess.Popen([book, '--browser'], stdout=subprocess.PIPE, env=env, text=True,
                                        start_new_session=True)
        address = book_process.stdout.readline().strip()
        assert address.startswith('http://127.0.0.1:'), address
        deadline = time.monotonic() + 20
        while not (os.path.exists(record) and open(record).read()) and time.monotonic() < deadline:
            time.sleep(0.1)
        assert open(record).read() == address, (open(record).read(), address)

        # While the page is open, the book stays, past the silence it allows.
        time.sleep(SILENCE_SECONDS + 5)
        assert book_process.poll() is None, 'the book ended while its page was open'

        # The browser gone, the book ends by itself.
        os.kill(int(open(record + '.pid').read()), signal.SIGKILL)
        gone = time.monotonic()
        status = book_process.wait(timeout=SILENCE_SECONDS + 20)
        assert status == 0, status
        waited = time.monotonic() - gone
        assert waited <= SILENCE_SECONDS + 3, waited
        print('ok: ended %.1f s after the browser' % waited)
        return 0
    finally:
        if book_process is not None and book_process.poll() is None:
            book_process.kill()
        if os.path.exists(os.path.join(folder, 'opened.pid')):
            try:
                os.kill(int(open(os.path.join(folder, 'opened.pid')).read()), signal.SIGKILL)
            except (ProcessLookupError, ValueError):
                pass
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
