#!/usr/bin/python3
"""The reader page a book serves with --serve, in headless Chromium.

Builds a small book (a few pages, contents with an anchor, a link command),
starts it with --serve, and reads it as a reader would: the first page
shows, a contents node opens its page and is marked as the page shown, a
search lists results and a click opens one, Back returns, a link command is
not carried out. Leaves a screenshot (reader_page.png) in the work folder.
Exit status 77 when Chromium, chromedriver or Selenium is missing.
"""
import argparse
import io
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print('skipped: no Selenium for', sys.executable)
    sys.exit(77)

PAGES = {
    'book.ini': '[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=index.htm\r\n'
                '[cInfo]\r\ntitle=A Small Book\r\n[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n',
    'contents.txt': 'Welcome = index.htm\nChapters\n    First chapter = one.htm\n'
                    '    Second chapter = two.htm\n        Far down = two.htm#far\n',
    'index.htm': '<html><head><title>Welcome</title></head><body><h1>Welcome page</h1>'
                 '<p><a id="to-one" href="one.htm">Read chapter one</a></p>'
                 '<p><a id="command" href="#DO#SHOW#hello">A link command</a></p></body></html>',
    'one.htm': '<html><head><title>Chapter One</title></head><body><h1>Chapter one</h1>'
               '<p>The lighthouse keeper counts ships.</p></body></html>',
    'bust.htm': '<html><head><title>Breaking out</title><script>if (top !== self) top.location = self.location;'
                '</script></head><body><p>A page that breaks out of frames</p></body></html>',
    'sound.htm': '<html><head><title>Sound</title></head><body><audio id="tone" src="tone.wav" controls '
                 'preload="auto"></audio></body></html>',
    'two.htm': '<html><head><title>Chapter Two</title></head><body><h1>Chapter two</h1>'
               '<p>No ships here.</p><div style="height:3000px"></div>'
               '<h2 id="far">Far down</h2><p>The lighthouse is far down.</p></body></html>',
}


def tone():
    """Two seconds of a quiet tone as a WAV file."""
    import math
    import wave
    out = io.BytesIO()
    with wave.open(out, 'wb') as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(8000)
        sound.writeframes(b''.join(int(3000 * math.sin(i / 5)).to_bytes(2, 'little', signed=True)
                                   for i in range(16000)))
    return out.getvalue()


def build_book(onebook, viewer, folder):
    source = os.path.join(folder, 'source')
    os.makedirs(source)
    for name, text in PAGES.items():
        with open(os.path.join(source, name), 'w', encoding='utf-8', newline='') as out:
            out.write(text)
    with open(os.path.join(source, 'tone.wav'), 'wb') as out:
        out.write(tone())
    book = os.path.join(folder, 'book')
    subprocess.run([onebook, 'build', source, '-o', book, '--viewer', viewer], check=True)
    return book


def start_book(book):
    env = dict(os.environ)
    env.pop('DISPLAY', None)
    env.pop('WAYLAND_DISPLAY', None)
    process = subprocess.Popen([book, '--serve'], stdout=subprocess.PIPE, env=env, text=True)
    address = process.stdout.readline().strip()
    if not address.startswith('http://127.0.0.1:'):
        process.kill()
        raise AssertionError('no address from --serve: %r' % address)
    return process, address


def browser():
    options = webdriver.ChromeOptions()
    for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1100,700',
                     '--disable-dev-shm-usage'):
        options.add_argument(argument)
    options.binary_location = CHROMIUM
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class Reader:
    """The reader page, as a reader sees it."""

    def __init__(self, driver, address):
        self.driver = driver
        self.address = address
        self.wait = WebDriverWait(driver, 15)

    def frame_address(self):
        return self.driver.execute_script(
            'try { return document.getElementById("page").contentWindow.location.href; } catch (e) { return ""; }')

    def frame_text(self):
        return self.driver.execute_script(
            'const d = document.getElementById("page").contentDocument; return d && d.body ? d.body.innerText : "";')

    def shows(self, name):
        """Whether the frame shows the page `name` (letter case aside, as the book looks names up)."""
        return self.frame_address().lower().startswith((self.address + name).lower())

    def wait_for_page(self, name, text):
        self.wait.until(lambda d: self.shows(name) and text in self.frame_text(),
                        'the frame did not show %s (it shows %s)' % (name, self.frame_address()))

    def current_node(self):
        nodes = self.driver.find_elements(By.CSS_SELECTOR, '#contents li.current > .caption')
        return nodes[0].text if nodes else None

    def wait_for_current_node(self, caption):
        self.wait.until(lambda d: self.current_node() == caption,
                        'the contents did not mark %r (marked: %r)' % (caption, self.current_node()))

    def contents_node(self, caption):
        for node in self.driver.find_elements(By.CSS_SELECTOR, '#contents .caption'):
            if node.text == caption:
                return node
        raise AssertionError('no contents node %r' % caption)


def check(reader, work):
    driver = reader.driver
    driver.get(reader.address)
    # The first page, the title, the contents.
    reader.wait_for_page('index.htm', 'Welcome page')
    assert driver.find_element(By.ID, 'title').text == 'A Small Book', driver.find_element(By.ID, 'title').text
    assert driver.title == 'A Small Book'
    reader.wait_for_current_node('Welcome')

    # A contents node opens its page, inside a closed branch too.
    driver.find_element(By.CSS_SELECTOR, '#contents li.branch > .toggle').click()
    reader.contents_node('Second chapter').click()
    reader.wait_for_page('two.htm', 'Chapter two')
    reader.wait_for_current_node('Second chapter')
    # A node with an anchor: the page scrolled to it, and that node marked.
    driver.find_elements(By.CSS_SELECTOR, '#contents li.branch > .toggle')[1].click()
    reader.contents_node('Far down').click()
    reader.wait.until(lambda d: reader.frame_address().endswith('two.htm#far'))
    reader.wait_for_current_node('Far down')
    scrolled = driver.execute_script('return document.getElementById("page").contentWindow.scrollY')
    assert scrolled > 1000, scrolled

    # A search lists the pages that hold the words; a click opens one.
    query = driver.find_element(By.ID, 'query')
    query.send_keys('lighthouse')
    driver.find_element(By.ID, 'find').click()
    reader.wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#results a')) == 2,
                      'the search did not list two results')
    assert driver.find_element(By.ID, 'results-count').text == '2 pages found'
    captions = [link.text for link in driver.find_elements(By.CSS_SELECTOR, '#results a')]
    assert captions == ['Chapter One', 'Chapter Two'], captions
    driver.find_elements(By.CSS_SELECTOR, '#results a')[0].click()
    reader.wait_for_page('one.htm', 'lighthouse keeper')
    reader.wait_for_current_node('First chapter')
    driver.save_screenshot(os.path.join(work, 'reader_page.png'))

    # Back returns to the page shown before, and Next goes forward again.
    driver.find_element(By.ID, 'back').click()
    reader.wait.until(lambda d: reader.frame_address().endswith('two.htm#far'), 'Back did not return')
    driver.find_element(By.ID, 'next').click()
    reader.wait_for_page('one.htm', 'lighthouse keeper')

    # Home, then a link inside the page: the contents follow it.
    driver.find_element(By.ID, 'home').click()
    reader.wait_for_page('index.htm', 'Welcome page')
    driver.switch_to.frame('page')
    driver.find_element(By.ID, 'to-one').click()
    driver.switch_to.default_content()
    reader.wait_for_page('one.htm', 'Chapter one')
    reader.wait_for_current_node('First chapter')

    # The reader page's own address names the page shown: opened again, it
    # shows that page.
    driver.get(reader.address + '#two.htm')
    reader.wait_for_page('two.htm', 'Chapter two')

    # A page that would break out of the frame stays in it.
    driver.get(reader.address + '#bust.htm')
    reader.wait_for_page('bust.htm', 'breaks out of frames')
    time.sleep(1)
    assert driver.current_url.startswith(reader.address), driver.current_url
    assert driver.find_element(By.ID, 'title').text == 'A Small Book'

    # Sound plays from the book, seeking included (by range requests).
    driver.get(reader.address + '#sound.htm')
    reader.wait.until(lambda d: reader.shows('sound.htm'))
    play = """
        const done = arguments[arguments.length - 1];
        const tone = document.getElementById('page').contentDocument.getElementById('tone');
        const settle = () => { tone.currentTime = 1.5; tone.addEventListener('seeked', () => done(
            {duration: tone.duration, at: tone.currentTime, error: tone.error && tone.error.code}), {once: true}); };
        if (tone.readyState >= 1) settle(); else tone.addEventListener('loadedmetadata', settle, {once: true});
        tone.addEventListener('error', () => done({error: tone.error.code}), {once: true});
    """
    driver.set_script_timeout(15)
    sound = driver.execute_async_script(play)
    assert sound.get('error') is None and abs(sound['duration'] - 2) < 0.01 and sound['at'] >= 1.4, sound

    # A link command is not carried out, and the reader is told why.
    driver.get(reader.address)
    reader.wait_for_page('index.htm', 'Welcome page')
    driver.switch_to.frame('page')
    driver.find_element(By.ID, 'command').click()
    driver.switch_to.default_content()
    reader.wait.until(lambda d: d.find_element(By.ID, 'notice').is_displayed())
    assert 'does not carry it out' in driver.find_element(By.ID, 'notice').text
    assert reader.frame_address() == reader.address + 'index.htm', reader.frame_address()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--onebook', required=True)
    parser.add_argument('--viewer', required=True)
    parser.add_argument('--work', required=True)
    args = parser.parse_args()
    for needed in (CHROMIUM, CHROMEDRIVER):
        if not os.path.exists(needed):
            print('skipped: no', needed)
            return 77
    os.makedirs(args.work, exist_ok=True)
    folder = tempfile.mkdtemp(prefix='onebook-browser-')
    process = None
    driver = None
    try:
        book = build_book(args.onebook, args.viewer, folder)
        process, address = start_book(book)
        driver = browser()
        check(Reader(driver, address), args.work)
        # Interrupted, the book ends at once and cleanly.
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=10) == 0
        print('ok')
        return 0
    finally:
        if driver is not None:
            driver.quit()
        if process is not None and process.poll() is None:
            process.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
