// Real documentation read as a reader reads it: every contents node of a
// book opened in the viewer's window, in a seeded order (a fixed, seeded
// sample of a large book's), then a seeded walk from page to page by
// clicking links. Each time the page must be there, not empty, with
// the element its #fragment names scrolled to the top.
//
// The books come from tests/sweep/sweep_real_books.py, which builds them
// from the documentation installed on the machine and names them in
// ONEBOOK_SWEEP_BOOKS, one a line: PATH<TAB>NODES<TAB>LINKS, the most nodes
// to open and links to follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/book_image.h"
#include "contents/toc_node_data.h"
#include "protocol/book_address.h"
#include "tests/viewer/reading_window.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::testing {
namespace {

struct SweptBook {
  std::string path;
  size_t node_limit = 0;
  size_t link_limit = 0;
};

std::vector<SweptBook> BooksToSweep() {
  std::vector<SweptBook> books;
  const char* list = std::getenv("ONEBOOK_SWEEP_BOOKS");
  std::istringstream lines(list ? list : "");
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    SweptBook book;
    std::string nodes, links;
    if (std::getline(fields, book.path, '\t') && std::getline(fields, nodes, '\t') && std::getline(fields, links))
      books.push_back({book.path, std::stoul(nodes), std::stoul(links)});
  }
  return books;
}

// A page address split as the reader's click means it: the entry, and the
// element to scroll to.
struct Target {
  std::string page;      // entry name, percent-decoded
  std::string fragment;  // percent-decoded, without "#"; may be empty
};

// Splits "page#fragment", each part's %XX escapes decoded.
Target SplitTarget(const std::string& address) {
  size_t hash = address.find('#');
  return {text::PercentDecode(address.substr(0, hash)),
          hash == std::string::npos ? "" : text::PercentDecode(address.substr(hash + 1))};
}

// A JavaScript string literal holding `text`.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "'";
}

// What the page shown looks like, one script's answer: the document's
// address (path decoded), whether it has loaded, how much it shows, and
// where the fragment's element stands.
struct PageState {
  std::string path;  // "/NAME", decoded
  bool complete = false;
  long text = 0;      // characters of visible text, or pictures and frames
  bool element = false;
  long top = 0;       // the element's top (an empty one's: what follows it), in CSS
                      // pixels from the view's top
  long scroll = 0;    // how far the document is scrolled
  long room = 0;      // how much farther it could scroll
  long height = 0;    // the view's height
  bool earlier = false;  // the document marked before the sweep's last navigation
  std::string raw;

  std::string Describe() const {
    return "shown " + path + (earlier ? " (the document shown before)" : "") + (complete ? "" : " (loading)") + ", " +
           std::to_string(text) + " characters" +
           (element ? ", element at " + std::to_string(top) + " px, scrolled " + std::to_string(scroll) +
                          ", " + std::to_string(room) + " px more to scroll"
                    : "");
  }
};

PageState ReadState(ReadingWindow& open, const std::string& fragment) {
  std::string script =
      "(function(){var f=" + Quoted(fragment) +
      ";var d=document,b=d.body,e=f?(d.getElementById(f)||d.getElementsByName(f)[0]):null;"
      "var t=b?(b.innerText||'').trim().length:0;"
      "if(b&&!t)t=b.querySelectorAll('img,svg,object,embed,iframe,video').length;"
      "var s=d.scrollingElement||d.documentElement||{scrollHeight:0};var p;try{p=decodeURIComponent(location.pathname)}"
      "catch(x){p=location.pathname}"
      "var r=e?e.getBoundingClientRect():null,n=e?e.nextElementSibling:null;"
      // An empty anchor is shown by what follows it: the browser scrolls
      // to that, and so may the anchor itself stand a line above the top.
      "if(r&&!r.width&&!r.height&&n)r=n.getBoundingClientRect();"
      "return [p,d.readyState,t,e?1:0,r?Math.round(r.top):0,Math.round(window.scrollY),"
      "Math.round(s.scrollHeight-window.innerHeight-window.scrollY),window.innerHeight,"
      "window.onebookSweepEarlier?1:0].join('\\t')})()";
  PageState state;
  state.raw = EvaluateScript(open.window.WebBrowser1().web_view(), script);
  std::istringstream fields(state.raw);
  std::string ready, text, element, top, scroll, room, height, earlier;
  if (std::getline(fields, state.path, '\t') && std::getline(fields, ready, '\t') &&
      std::getline(fields, text, '\t') && std::getline(fields, element, '\t') && std::getline(fields, top, '\t') &&
      std::getline(fields, scroll, '\t') && std::getline(fields, room, '\t') && std::getline(fields, height, '\t') &&
      std::getline(fields, earlier)) {
    state.complete = ready == "complete";
    state.text = std::stol(text);
    state.element = element == "1";
    state.top = std::stol(top);
    state.scroll = std::stol(scroll);
    state.room = std::stol(room);
    state.height = std::stol(height);
    state.earlier = earlier == "1";
  }
  return state;
}

// The element is where a reader expects it: at the top of the view, or,
// when the document cannot scroll that far, on the screen with the
// document scrolled to its end.
bool InView(const PageState& state) {
  constexpr long kSlack = 8;
  if (state.top >= -kSlack && state.top <= kSlack) return true;
  return state.room <= kSlack && state.top >= 0 && state.top < state.height;
}

class BookSweep {
 public:
  BookSweep(const SweptBook& swept, archive::BookImage& book) : swept_(swept), book_(book), open_(book) {}

  void Run() {
    if (!PumpUntil([&] { return !open_.completed.empty() && !open_.window.WebBrowser1().Busy(); }, 20))
      Fault("the first page never loaded");
    std::vector<const contents::ContentsNode*> nodes;
    contents::ForEachNodeInContentsOrder(open_.window.TocPanel.TOCtree.Items(), [&](size_t, const contents::ContentsNode& node) {
      std::optional<std::string_view> page = contents::PageNameForAddress(node);
      if (page && !page->empty()) nodes.push_back(&node);
    });
    // A seeded order, as a reader jumping about the contents would take:
    // most nodes then open their page afresh rather than scrolling the
    // page already shown. A large book's sample is the order's beginning.
    std::mt19937 random(20261215);
    std::shuffle(nodes.begin(), nodes.end(), random);
    if (nodes.size() > swept_.node_limit) nodes.resize(swept_.node_limit);
    size_t dead_ends = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const contents::ContentsNode& node = *nodes[i];
      auto& tree = open_.window.TocPanel.TOCtree;
      if (tree.Selected() == &node) tree.Select(nullptr);
      std::string address(*contents::PageNameForAddress(node));
      Target target = SplitTarget(address);
      if (!book_.TryFindEntry(target.page)) {
        ++missing_targets_;  // the book's own mistake
        continue;
      }
      bool may_stay = MarkShownDocument(target);
      tree.Select(&node);
      ++nodes_opened_;
      if (Check(target, may_stay, "node \"" + node.caption + "\" (" + address + ")")) shown_.push_back(target.page);
    }
    // Then a seeded walk from link to link, back to a page already shown
    // where a page has no link into the book.
    while (links_followed_ < swept_.link_limit && !shown_.empty()) {
      if (!FollowALink(random)) {
        if (++dead_ends > swept_.link_limit) break;
        const std::string& page = shown_[std::uniform_int_distribution<size_t>(0, shown_.size() - 1)(random)];
        bool may_stay = MarkShownDocument({page, ""});
        open_.window.WebBrowser1().Navigate(std::string(protocol::kBookAddress) + page);
        Check({page, ""}, may_stay, "page " + page + ", opened to walk on");
      }
    }
  }

  size_t nodes_opened() const { return nodes_opened_; }
  size_t links_followed() const { return links_followed_; }
  size_t missing_targets() const { return missing_targets_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  bool Fault(const std::string& what) {
    faults_.push_back(what);
    ADD_FAILURE() << swept_.path << ": " << what;
    return false;
  }

  // Clicks one link of the page shown, picked by `random` among those into
  // the book, and checks where it leads; false when there was none to
  // click.
  bool FollowALink(std::mt19937& random) {
    std::string listed = EvaluateScript(
        open_.window.WebBrowser1().web_view(),
        "Array.prototype.map.call(document.links,function(a,i){return (a.target&&a.target!='_self'?'':a.href)})"
        ".join('\\n')");
    std::vector<std::pair<size_t, std::string>> links;
    std::istringstream lines(listed);
    std::string line;
    for (size_t index = 0; std::getline(lines, line); ++index) {
      std::string address = protocol::ToViewerAddress(line);
      if (!protocol::IsBookAddress(address) || address.find("#DO#") != std::string::npos) continue;
      links.emplace_back(index, address.substr(protocol::kBookAddress.size()));
    }
    if (links.empty()) return false;
    auto [index, address] = links[std::uniform_int_distribution<size_t>(0, links.size() - 1)(random)];
    Target target = SplitTarget(address);
    std::string from = ReadState(open_, "").path;
    if (!book_.TryFindEntry(target.page)) {
      // The book's own mistake, which its link report names.
      ++missing_targets_;
      return false;
    }
    bool may_stay = MarkShownDocument(target);
    EvaluateScript(open_.window.WebBrowser1().web_view(),
                   "document.links[" + std::to_string(index) + "].click(),'clicked'");
    ++links_followed_;
    if (!Check(target, may_stay, "link " + std::to_string(index) + " of " + from + " to " + address)) return false;
    shown_.push_back(target.page);
    return true;
  }

  // Marks the document shown, so that a check after a navigation to
  // `target` can tell the new document from it; true when the document
  // may stay: a fragment of the page shown only scrolls it. Without the
  // mark, a navigation to the page shown would pass its check at once on
  // the document it replaces, and the sweep's next click land in that
  // document while it goes.
  bool MarkShownDocument(const Target& target) {
    EvaluateScript(open_.window.WebBrowser1().web_view(), "window.onebookSweepEarlier=1,'marked'");
    return !target.fragment.empty() && text::EqualIgnoringAsciiCase(ReadState(open_, "").path, "/" + target.page);
  }

  // Waits for the page of `target` to show in a new document (or, where
  // `may_stay`, the one shown), then for its content and the fragment's
  // element in view; a fault names `what` and what was seen. True when
  // all is well.
  bool Check(const Target& target, bool may_stay, const std::string& what) {
    const std::string path = "/" + target.page;
    auto on_page = [&](const PageState& state) {
      return state.complete && (may_stay || !state.earlier) && text::EqualIgnoringAsciiCase(state.path, path);
    };
    auto settled = [&](const PageState& state) {
      return on_page(state) && state.text > 0 &&
             (target.fragment.empty() || !state.element ? true : InView(state));
    };
    PageState state;
    auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    double arrived = -1;
    while (true) {
      Settle(0.01);
      state = ReadState(open_, target.fragment);
      if (settled(state)) break;
      if (arrived < 0 && on_page(state)) arrived = elapsed();
      // Once the page is in, content and scrolling follow within moments.
      if ((arrived >= 0 && elapsed() - arrived > 0.75) || elapsed() > 15) break;
    }
    if (!on_page(state)) return Fault(what + ": the page never showed; " + state.Describe());
    if (state.text == 0) return Fault(what + ": an empty page; " + state.Describe());
    if (target.fragment.empty()) return true;
    if (!state.element) {
      // An anchor the page itself lacks is the book's mistake; one the
      // page holds must be found.
      std::string source = book_.FindEntry(target.page);
      if (source.find("id=\"" + target.fragment + "\"") != std::string::npos ||
          source.find("name=\"" + target.fragment + "\"") != std::string::npos)
        return Fault(what + ": no element #" + target.fragment + " in the page shown; " + state.Describe());
      ++missing_targets_;
      return true;
    }
    if (!InView(state)) return Fault(what + ": #" + target.fragment + " not scrolled into view; " + state.Describe());
    return true;
  }

  const SweptBook& swept_;
  archive::BookImage& book_;
  ReadingWindow open_;
  size_t nodes_opened_ = 0;
  size_t links_followed_ = 0;
  size_t missing_targets_ = 0;
  std::vector<std::string> faults_;
  std::vector<std::string> shown_;  // the pages shown, where a walk may start again
};

TEST(RealBooks, EveryNodeAndASampleOfLinksShowTheirPageAndAnchor) {
  std::vector<SweptBook> books = BooksToSweep();
  if (books.empty()) GTEST_SKIP() << "no books named in ONEBOOK_SWEEP_BOOKS";
  for (const SweptBook& swept : books) {
    auto started = std::chrono::steady_clock::now();
    archive::BookImage book = archive::BookImage::Open(swept.path);
    BookSweep sweep(swept, book);
    sweep.Run();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("swept %s: %zu nodes opened, %zu links followed, %zu faults, %zu targets the book lacks, %.1f s\n",
                swept.path.c_str(), sweep.nodes_opened(), sweep.links_followed(), sweep.faults().size(),
                sweep.missing_targets(), seconds);
    std::fflush(stdout);
  }
}

}  // namespace
}  // namespace onebook::testing
