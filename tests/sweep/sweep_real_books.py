#!/usr/bin/env python3
"""Builds books from real documentation and reads them as readers do.

The books: DocBook EPUBs (live-manual-epub's Japanese book, debmake-doc's
Russian one), the Sphinx EPUB of ubuntu-packaging-guide-epub, and an HTML
Help project Doxygen writes here and now from onebook's own headers. Each
is built with `onebook build`, searched with `onebook search` for words
taken from its pages (Latin, Cyrillic and CJK) and the pages found compared
with those this script finds in the source files: `--raw` by the byte
search's own rule, the search of the text a reader sees between the pages
that hold the words however tags are read and those that may;
then the window sweep (real_books_test.cpp) opens its contents nodes and
follows its links in the real viewer window.

  sweep_real_books.py --tool ONEBOOK --window-sweep PROGRAM --headers SOURCE_ROOT
"""
import argparse
import html
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

# Where the install script's packages put their books.
LIVE_MANUAL_JA = "/usr/share/doc/live-manual/epub/live-manual.ja.epub"
PACKAGING_GUIDE = "/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub"
DEBMAKE_RU = "/usr/share/doc/debmake-doc/debmake-doc.ru.epub"

# The extensions of the entries a search reads, in capitals, compared byte
# for byte: the name's last "." onward, unless a "\" or ":" follows it.
PAGE_EXTENSIONS = {b".HTM", b".HTML", b".TXT", b".XHTML", b".XHT"}

# The most contents nodes opened and links followed in one book.
NODE_LIMIT = 200
LINK_LIMIT = 50
SEED = 20261215


def extension(name):
    dot = name.rfind(b".")
    if dot < 0 or b"\\" in name[dot:] or b":" in name[dot:]:
        return b""
    return name[dot:]


def lower_ascii(data):
    return data.translate(bytes.maketrans(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ", b"abcdefghijklmnopqrstuvwxyz"))


def normalize_query(typed):
    return lower_ascii(typed).strip(bytes(range(0x21)))


def epub_pages(path):
    """The searchable pages an EPUB gives its book: entry name -> bytes.

    Every file of the container is an entry under its path there, upper-cased
    in ASCII, except the mimetype file, META-INF/, the package document and
    the NCX, none of which is a page anyway."""
    pages = {}
    with zipfile.ZipFile(path) as epub:
        for info in epub.infolist():
            # Names not flagged as UTF-8 were read as code page 437.
            name = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
            if info.is_dir() or name.upper().startswith(b"META-INF/"):
                continue
            if extension(name.upper()) in PAGE_EXTENSIONS:
                pages[name.upper()] = epub.read(info)
    return pages


def folder_pages(folder):
    pages = {}
    for root, _, files in os.walk(folder):
        for file in files:
            path = os.path.join(root, file)
            name = os.path.relpath(path, folder).encode("utf-8")
            if extension(name.upper()) in PAGE_EXTENSIONS:
                with open(path, "rb") as page:
                    pages[name.upper()] = page.read()
    return pages


TAG = re.compile(rb"<[^>]*>")
WORDS = {
    "latin": re.compile(r"\b[A-Za-z]{5,12}\b"),
    "cyrillic": re.compile(r"\b[\u0400-\u04ff]{4,12}\b"),
    "cjk": re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]{2,4}"),
}


def queries(pages, scripts, rng, per_script=3):
    """Words from the pages' text (outside markup), per writing system; the
    Latin ones in a changed letter case, as a reader may type them; and a
    phrase of two words as they stand in a page."""
    found = {script: set() for script in scripts}
    phrases = set()
    for data in pages.values():
        text = b" ".join(TAG.split(data)).decode("utf-8", "replace")
        for script in scripts:
            found[script].update(WORDS[script].findall(text))
        phrases.update(re.findall(r"\b[A-Za-z]{3,10} [A-Za-z]{3,10}\b", text))
    chosen = []
    for script in scripts:
        words = sorted(found[script])
        if not words:
            raise SystemExit(f"no {script} words in the pages")
        for word in rng.sample(words, min(per_script, len(words))):
            chosen.append(word.upper() if script == "latin" and rng.random() < 0.5 else word)
    if phrases:
        chosen.append(rng.choice(sorted(phrases)))
    return chosen


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode("utf-8", "replace"))
        raise SystemExit(f"{' '.join(command)}: exit status {result.returncode}")
    return result.stdout


HIDDEN = re.compile(rb"<(script|style)\b.*?</\1\s*>|<!--.*?-->", re.S | re.I)


def visible_text(data, tag_as):
    """The text of a page as a reader sees it, as near as this script can
    tell: scripts, styles and comments gone, each tag read as `tag_as`,
    references decoded, white space collapsed, letter case folded."""
    text = TAG.sub(tag_as, HIDDEN.sub(tag_as, data)).decode("utf-8", "replace")
    return re.sub(r"\s+", " ", html.unescape(text)).casefold()


def search_names(tool, book, word, *options):
    out = run([tool, "search", *options, book, word])
    return {line.split(b"\t", 1)[0] for line in out.splitlines() if line}


def mismatch(book, word, found, expected, missed, extra):
    return (f"{os.path.basename(book)}: search for {word!r}: {len(found)} pages found, {len(expected)} hold it; "
            f"missed {[n.decode() for n in missed[:5]]}{'...' if len(missed) > 5 else ''}"
            f" extra {[n.decode() for n in extra[:5]]}")


def compare_searches(tool, book, pages, words, generated=()):
    """Searches `book` for each word; returns the mismatches found. Pages
    named in `generated` are the builder's own, with no source file to
    compare against: where they are found is not compared."""
    faults = []
    for word in words:
        # The byte search: exactly the pages whose bytes hold the query.
        query = normalize_query(word.encode("utf-8"))
        expected = {name for name, data in pages.items() if query in lower_ascii(data)}
        found = search_names(tool, book, word, "--raw") - set(generated)
        if found != expected:
            faults.append(mismatch(book, word, found, expected, sorted(expected - found), sorted(found - expected)))
        # The text search: every page whose text holds the words whether a
        # tag between letters joins them or parts them, and no page whose
        # text holds them neither way.
        folded = re.sub(r"\s+", " ", word.strip()).casefold()
        joined = {name for name, data in pages.items() if folded in visible_text(data, b"")}
        parted = {name for name, data in pages.items() if folded in visible_text(data, b" ")}
        found = search_names(tool, book, word) - set(generated)
        must, may = joined & parted, joined | parted
        if not must <= found <= may:
            faults.append(mismatch(book, word, found, must, sorted(must - found), sorted(found - may)))
    return faults


def doxygen_project(headers, work):
    """An HTML Help project Doxygen writes from onebook's own headers."""
    out = os.path.join(work, "doxygen")
    config = "\n".join([
        "PROJECT_NAME = onebook",
        "INPUT = " + " ".join(os.path.join(headers, f) for f in ("archive", "contents", "search", "text")),
        "FILE_PATTERNS = *.h",
        "STRIP_FROM_PATH = " + headers,
        "OUTPUT_DIRECTORY = " + out,
        "EXTRACT_ALL = YES",
        "GENERATE_LATEX = NO",
        "GENERATE_HTMLHELP = YES",
        "HTML_DYNAMIC_MENUS = NO",
        "SEARCHENGINE = NO",
        "HAVE_DOT = NO",
        "QUIET = YES",
        "WARNINGS = NO",
        "WARN_IF_UNDOCUMENTED = NO",
    ])
    run(["doxygen", "-"], input=config.encode())
    return os.path.join(out, "html", "index.hhp")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--window-sweep", required=True)
    parser.add_argument("--headers", required=True)
    args = parser.parse_args()
    started = time.monotonic()

    missing = [path for path in (LIVE_MANUAL_JA, PACKAGING_GUIDE, DEBMAKE_RU) if not os.path.exists(path)]
    if missing or shutil.which("doxygen") is None:
        raise SystemExit(f"missing {missing or 'doxygen'}: run scripts/install-deps.sh (documentation "
                         "must not be excluded from package installs)")

    work = tempfile.mkdtemp(prefix="onebook-sweep.")
    try:
        project = doxygen_project(args.headers, work)
        # source, its pages as the book holds them, writing systems to
        # search in, pages the builder makes itself
        sources = [
            (LIVE_MANUAL_JA, epub_pages(LIVE_MANUAL_JA), ["latin", "cjk"], []),
            (PACKAGING_GUIDE, epub_pages(PACKAGING_GUIDE), ["latin"], []),
            (DEBMAKE_RU, epub_pages(DEBMAKE_RU), ["latin", "cyrillic"], []),
            # The page of the project's keyword index (index.hhk).
            (project, folder_pages(os.path.dirname(project)), ["latin"], [b"KEYWORD-INDEX.HTM"]),
        ]
        rng = random.Random(SEED)
        faults = []
        books = []
        searches = 0
        for source, pages, scripts, generated in sources:
            book = os.path.join(work, os.path.basename(source) + ".book")
            run([args.tool, "build", source, "-o", book])
            words = queries(pages, scripts, rng)
            searches += len(words)
            faults += compare_searches(args.tool, book, pages, words, generated)
            books.append(book)
        searched = time.monotonic()
        print(f"searched {len(books)} books: {searches} searches compared, {len(faults)} differ "
              f"({searched - started:.1f} s with the builds)")
        for fault in faults:
            print("  " + fault)
        sys.stdout.flush()

        environment = dict(os.environ)
        environment["ONEBOOK_SWEEP_BOOKS"] = "".join(f"{book}\t{NODE_LIMIT}\t{LINK_LIMIT}\n" for book in books)
        window = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", args.window_sweep],
                                env=environment, capture_output=True, text=True)
        for line in window.stdout.splitlines():
            if line.startswith("swept ") or line.startswith(work):
                print(line.replace(work + "/", ""))
        if window.returncode != 0 and "swept " not in window.stdout:
            sys.stdout.write(window.stdout + window.stderr)
        print(f"sweep took {time.monotonic() - started:.1f} s")
        if window.returncode != 0 or faults:
            raise SystemExit(1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
