// The reader page of a book served to the browser: the book's pages in a
// frame of this page's own origin, its contents tree following the page
// shown, the search of all pages, and Back / Next / Home / Print. Every
// address here is relative to this page's folder, "/SECRET/".
'use strict';
(function () {
  const frame = document.getElementById('page');
  const notice = document.getElementById('notice');
  const base = new URL('./', location.href).href;
  const heartbeatEvery = 5000;
  // Names this page to the book among other pages reading it.
  const pageId = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
  let book = { title: '', home: '', first: '', sequence: 'history' };
  let nodes = [];  // contents nodes in contents order: { page, item }
  let shown = null;  // the node of the page shown

  function site(path) { return '.onebook/' + path; }

  function say(text) {
    notice.textContent = text;
    notice.hidden = !text;
  }

  // Every page is the book's: an address is always taken relative to the
  // book, never as one of another scheme or host.
  function inBook(address) {
    return /^([a-z][a-z0-9+.-]*:|[\/\\])/i.test(address) ? './' + address : address;
  }

  function open(address) {
    if (address) frame.src = inBook(address);
  }

  // A page address as the book compares them: without fragment and query,
  // escapes decoded, letters in one case.
  function pageKey(address) {
    let name = address.split('#')[0].split('?')[0];
    try { name = decodeURIComponent(name); } catch (e) { /* kept as written */ }
    return name.toUpperCase();
  }

  // The address of the page the frame shows, relative to the book; null
  // for anything not of the book.
  function shownAddress() {
    let href;
    try { href = frame.contentWindow.location.href; } catch (e) { return null; }
    return href.startsWith(base) ? href.slice(base.length) : null;
  }

  function isLinkCommand(href) { return /#DO#/i.test(href || ''); }

  // ---- the contents tree ----
  function makeItem(node) {
    const item = document.createElement('li');
    const toggle = document.createElement('button');
    toggle.type = 'button';
    toggle.className = 'toggle';
    toggle.setAttribute('aria-label', 'open or close');
    toggle.addEventListener('click', () => item.classList.toggle('open'));
    item.appendChild(toggle);
    const caption = document.createElement(node.page ? 'a' : 'span');
    caption.className = 'caption';
    caption.textContent = node.caption;
    if (node.page) {
      caption.href = node.page;
      caption.target = 'page';
      caption.addEventListener('click', (event) => {
        if (isLinkCommand(node.page)) {
          event.preventDefault();
          sayLinkCommand();
        }
      });
    } else {
      caption.addEventListener('click', () => item.classList.toggle('open'));
    }
    item.appendChild(caption);
    return item;
  }

  // The nodes come as a flat list in contents order, each with its depth.
  function buildContents(list) {
    const root = document.getElementById('contents');
    const last = [];  // the last item at each depth
    for (const node of list) {
      const depth = Math.min(node.depth, last.length);
      last.length = depth;
      let parent = root;
      if (depth > 0) {
        const above = last[depth - 1];
        if (!above.childList) {
          above.childList = document.createElement('ul');
          above.appendChild(above.childList);
          above.classList.add('branch');
        }
        parent = above.childList;
      }
      const item = makeItem(node);
      parent.appendChild(item);
      last.push(item);
      nodes.push({ page: node.page || '', item: item });
    }
  }

  // Marks the node of the page shown, opening the branches above it: the
  // node of the same page and place first, else the first of the page.
  function followShownPage() {
    const address = shownAddress();
    if (address === null) return;
    const key = pageKey(address);
    const place = address.includes('#') ? address.slice(address.indexOf('#')) : '';
    let found = null;
    for (const node of nodes) {
      if (!node.page || pageKey(node.page) !== key) continue;
      const nodePlace = node.page.includes('#') ? node.page.slice(node.page.indexOf('#')) : '';
      if (nodePlace === place) { found = node; break; }
      if (!found) found = node;
    }
    if (shown) shown.item.classList.remove('current');
    shown = found;
    if (!found) return;
    found.item.classList.add('current');
    for (let item = found.item.parentElement.closest('li'); item; item = item.parentElement.closest('li'))
      item.classList.add('open');
    found.item.querySelector('.caption').scrollIntoView({ block: 'nearest' });
  }

  // The page with a page in contents order, one step from the shown one.
  function contentsStep(step) {
    let at = shown ? nodes.indexOf(shown) : -1;
    for (at += step; at >= 0 && at < nodes.length; at += step)
      if (nodes[at].page && !isLinkCommand(nodes[at].page)) return nodes[at].page;
    return null;
  }

  // ---- the page shown ----
  function sayLinkCommand() {
    say('This link gives a command to the book\'s own window; the browser does not carry it out.');
  }

  // What a page of the book may do in the frame: links meant for the whole
  // window stay in the frame, and link commands are not followed.
  function adoptPage() {
    let doc;
    try { doc = frame.contentDocument; } catch (e) { return; }
    if (!doc) return;
    for (const link of doc.querySelectorAll('a[target], area[target], form[target]')) {
      const target = link.getAttribute('target').toLowerCase();
      if (target === '_top' || target === '_parent') link.setAttribute('target', '_self');
    }
    doc.addEventListener('click', (event) => {
      const link = event.target.closest && event.target.closest('a[href], area[href]');
      if (link && isLinkCommand(link.getAttribute('href'))) {
        event.preventDefault();
        sayLinkCommand();
      }
    }, true);
    frame.contentWindow.addEventListener('hashchange', pageShown);
  }

  function pageShown() {
    const address = shownAddress();
    if (address !== null) history.replaceState(null, '', '#' + address);
    followShownPage();
  }

  // The address of this page names the page shown; another one typed or
  // followed there opens that page.
  window.addEventListener('hashchange', () => {
    const asked = location.hash.slice(1);
    if (asked && asked !== shownAddress()) open(asked);
  });

  frame.addEventListener('load', () => {
    say('');
    adoptPage();
    pageShown();
  });

  // ---- the toolbar ----
  document.getElementById('back').addEventListener('click', () => {
    if (book.sequence === 'contents') open(contentsStep(-1));
    else frame.contentWindow.history.back();
  });
  document.getElementById('next').addEventListener('click', () => {
    if (book.sequence === 'contents') open(contentsStep(1));
    else frame.contentWindow.history.forward();
  });
  document.getElementById('home').addEventListener('click', () => open(book.home || book.first || firstContentsPage()));
  document.getElementById('print').addEventListener('click', () => frame.contentWindow.print());

  function firstContentsPage() {
    const node = nodes.find((candidate) => candidate.page && !isLinkCommand(candidate.page));
    return node ? node.page : '';
  }

  // ---- the search ----
  document.getElementById('search').addEventListener('submit', async (event) => {
    event.preventDefault();
    const query = document.getElementById('query').value.trim();
    if (!query) return;
    const box = document.getElementById('results-box');
    const list = document.getElementById('results');
    const count = document.getElementById('results-count');
    box.hidden = false;
    list.textContent = '';
    count.textContent = 'Searching...';
    try {
      const answer = await (await fetch(site('search?q=' + encodeURIComponent(query)), { cache: 'no-store' })).json();
      for (const result of answer.results) {
        const item = document.createElement('li');
        const link = document.createElement('a');
        link.href = result.page;
        link.target = 'page';
        link.textContent = result.caption;
        item.appendChild(link);
        // The words around the first hit, the hit itself marked.
        const words = document.createElement('div');
        words.className = 'words';
        const hit = document.createElement('mark');
        hit.textContent = result.hit;
        words.append(result.before, hit, result.after);
        item.appendChild(words);
        list.appendChild(item);
      }
      count.textContent = answer.results.length + (answer.results.length === 1 ? ' page found' : ' pages found');
      if (answer.error) say(answer.error);
    } catch (e) {
      count.textContent = 'The search failed.';
    }
  });

  // ---- the heartbeat: the book runs while a page reads it ----
  function heartbeat(state, keepalive) {
    const address = site('heartbeat?page=' + pageId + '&state=' + state);
    return fetch(address, { cache: 'no-store', keepalive: !!keepalive });
  }
  function beat() {
    heartbeat(document.hidden ? 'hidden' : 'shown').catch(() => {
      say('The book has ended. Start it again to read on.');
    });
  }
  setInterval(beat, heartbeatEvery);
  document.addEventListener('visibilitychange', beat);
  window.addEventListener('pagehide', () => { heartbeat('leaving', true).catch(() => {}); });
  window.addEventListener('pageshow', (event) => { if (event.persisted) beat(); });

  // ---- start ----
  async function start() {
    beat();
    const asked = location.hash.length > 1 ? location.hash.slice(1) : '';
    try {
      book = await (await fetch(site('book'), { cache: 'no-store' })).json();
    } catch (e) { /* the defaults above */ }
    document.title = book.title || 'Book';
    document.getElementById('title').textContent = book.title;
    let first = asked || book.first;
    if (first) open(first);
    try {
      const contents = await (await fetch(site('contents'), { cache: 'no-store' })).json();
      buildContents(contents.nodes);
      if (contents.error) say(contents.error);
    } catch (e) { /* a book without contents */ }
    if (!first) open(firstContentsPage());
    else followShownPage();
  }
  start();
})();
