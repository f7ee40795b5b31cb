#include "serve/book_site.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "protocol/address_lookup.h"
#include "protocol/content_type.h"
#include "protocol/notice_page.h"
#include "text/address_text.h"
#include "text/ascii.h"
#include "text/json_text.h"

// The reader page's files, carried in the program (serve/CMakeLists.txt).
extern const unsigned char kReaderHtml[];
extern const std::size_t kReaderHtmlSize;
extern const unsigned char kReaderCss[];
extern const std::size_t kReaderCssSize;
extern const unsigned char kReaderJs[];
extern const std::size_t kReaderJsSize;

namespace onebook::serve {
namespace {

using protocol::OwnAnswer;

constexpr int kNotFound = 404;
constexpr int kNoContent = 204;
constexpr int kServerError = 500;

// How far into a page a declaration of its character set is looked for;
// browsers look as far.
constexpr size_t kCharsetDeclarationReach = 1024;

// What the book's pages say for the book's own address: the window serves
// it from memory; in the browser it stands for the site's own folder.
constexpr std::string_view kBookAddressText = "http://ebook/";

OwnAnswer Embedded(const unsigned char* bytes, size_t size, std::string type) {
  return {200, std::move(type), std::string(reinterpret_cast<const char*>(bytes), size)};
}

OwnAnswer Json(std::string body) { return {200, "application/json", std::move(body)}; }

// The value of `key` in a query ("a=1&b=2"), "+" read as a blank and
// escapes decoded; empty when absent.
std::string QueryValue(std::string_view query, std::string_view key) {
  std::vector<std::string> pairs;
  text::SplitString(query, "&", pairs, false);
  for (const std::string& pair : pairs) {
    size_t equals = pair.find('=');
    if (equals == std::string::npos || std::string_view(pair).substr(0, equals) != key) continue;
    return text::PercentDecode(text::ReplaceAll(std::string_view(pair).substr(equals + 1), "+", " "));
  }
  return {};
}

// `page` with each "http://ebook/" (any letter case) made an address
// relative to the page, whose path is `page_path` under "SECRET/": what the
// window's address rewriting does for it, done on the page's text.
std::string WithBookAddressesRelative(std::string page, std::string_view page_path) {
  const size_t depth = static_cast<size_t>(std::count(page_path.begin(), page_path.end(), '/'));
  std::string relative = depth == 0 ? "./" : "";
  for (size_t i = 0; i < depth; ++i) relative += "../";
  std::string lowered = text::LowerCaseAscii(page);
  if (lowered.find(kBookAddressText) == std::string::npos) return page;
  std::string out;
  size_t from = 0;
  for (size_t at = lowered.find(kBookAddressText); at != std::string::npos;
       at = lowered.find(kBookAddressText, from)) {
    out.append(page, from, at - from).append(relative);
    from = at + kBookAddressText.size();
  }
  out.append(page, from);
  return out;
}

}  // namespace

std::string PageAddress(std::string_view name) {
  // The window puts the book's address before every name; "./" does the
  // same here, so that no name is read as an address of its own
  // ("javascript:...", "//host/...").
  std::string address = text::SchemeOf(name).empty() && !name.starts_with('/') && !name.starts_with('\\') ? "" : "./";
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || std::string_view("\"'<>\\^`{|}").find(c) != std::string_view::npos)
      text::AppendPercentEscape(address, byte);
    else
      address += c;
  }
  return address;
}

bool DeclaresCharset(std::string_view page) {
  if (page.starts_with("\xEF\xBB\xBF") || page.starts_with("\xFE\xFF") || page.starts_with("\xFF\xFE")) return true;
  std::string head = text::LowerCaseAscii(page.substr(0, kCharsetDeclarationReach));
  return head.find("charset") != std::string::npos ||
         (head.find("<?xml") != std::string::npos && head.find("encoding") != std::string::npos);
}

BookSite::BookSite(const archive::BookImage& book, std::string first_page) : book_(book) {
  // A book whose settings cannot be read is still read with the defaults,
  // as the window reads it.
  std::string settings_text;
  try {
    settings_text = book_.FindEntry(archive::kSettingsEntry);
    settings_ = settings::ReadBookSettings(settings_text);
  } catch (const std::exception&) {
    settings_ = settings::BookSettings();
  }
  encoding_ = settings::BookTextEncoding::ForBook(settings_text);
  first_page_ = PageAddress(first_page.empty() ? settings_.HomePage : first_page);
}

std::optional<OwnAnswer> BookSite::Answer(std::string_view entry_text) {
  size_t question = entry_text.find('?');
  std::string_view path = entry_text.substr(0, question);
  std::string_view query = question == std::string_view::npos ? "" : entry_text.substr(question + 1);
  if (path.empty()) return Embedded(kReaderHtml, kReaderHtmlSize, "text/html; charset=utf-8");
  if (path.starts_with(kSitePrefix)) return OwnAddress(path.substr(kSitePrefix.size()), query);
  return BookEntry(entry_text);
}

OwnAnswer BookSite::OwnAddress(std::string_view path, std::string_view query) {
  if (path == "reader.css") return Embedded(kReaderCss, kReaderCssSize, "text/css; charset=utf-8");
  if (path == "reader.js") return Embedded(kReaderJs, kReaderJsSize, "text/javascript; charset=utf-8");
  if (path == "book") return BookJson();
  if (path == "contents") return ContentsJson();
  if (path == "search") return SearchJson(QueryValue(query, "q"));
  if (path == "heartbeat") return Heartbeat(query);
  return {kNotFound, "text/plain", "Not Found\n"};
}

OwnAnswer BookSite::BookJson() const {
  const char* sequence =
      settings_.options.back_next == settings::BackNextMode::kContentsOrder ? "contents" : "history";
  return Json("{\"title\":" + text::JsonString(encoding_.ToDisplay(settings_.BookTitle)) +
              ",\"home\":" + text::JsonString(PageAddress(settings_.HomePage)) +
              ",\"first\":" + text::JsonString(first_page_) + ",\"sequence\":\"" + sequence + "\"}");
}

OwnAnswer BookSite::ContentsJson() const {
  contents::ContentsTree tree;
  try {
    contents::LoadContentsEntry(book_, tree);
  } catch (const archive::EZLibError& error) {
    return Json("{\"nodes\":[],\"error\":" + text::JsonString(std::string("the contents cannot be inflated: ") +
                                                              error.what()) + "}");
  }
  // A flat list in contents order, each node with its depth: the page
  // builds the tree without recursion, however deep the book nests it.
  std::string nodes;
  contents::ForEachNodeInContentsOrder(tree, [&](size_t depth, const contents::ContentsNode& node) {
    nodes += nodes.empty() ? "" : ",";
    nodes += "{\"depth\":" + std::to_string(depth) + ",\"caption\":" + text::JsonString(encoding_.ToDisplay(node.caption));
    if (std::optional<std::string_view> page = contents::PageNameForAddress(node); page && !page->empty())
      nodes += ",\"page\":" + text::JsonString(PageAddress(*page));
    nodes += "}";
  });
  std::string answer = "{\"nodes\":[" + nodes + "]";
  if (tree.truncated()) answer += ",\"error\":\"the contents stream ends early\"";
  if (tree.too_large()) answer += ",\"error\":" + text::JsonString(contents::ContentsTooLargeMessage());
  return Json(answer + "}");
}

OwnAnswer BookSite::SearchJson(std::string_view typed) {
  // The page sends UTF-8, which the text search reads every page in: the
  // same results, in the same order, as the window's panel and
  // `onebook search`.
  std::string query = search::NormalizeQuery(typed);
  std::vector<search::PageMatch> matches;
  std::string error;
  if (!query.empty()) {
    // One search at a time: the cache of what the searches learn is shared.
    std::lock_guard guard(search_lock_);
    try {
      search::SearchAllPages(
          book_, query, [&](const search::PageMatch& match) { matches.push_back(match); }, {}, &search_cache_);
    } catch (const archive::EZLibError& failure) {
      error = std::string("search stopped: cannot inflate a page: ") + failure.what();
    }
  }
  search::RankMatches(matches);
  std::string results;
  for (const search::PageMatch& match : matches) {
    const search::HitContext& words = match.snippet;
    results += results.empty() ? "" : ",";
    results += "{\"page\":" + text::JsonString(PageAddress(match.name)) +
               ",\"caption\":" + text::JsonString(search::ShownCaption(match, encoding_)) +
               ",\"before\":" + text::JsonString(words.before) + ",\"hit\":" + text::JsonString(words.hit) +
               ",\"after\":" + text::JsonString(words.after) + "}";
  }
  std::string answer = "{\"results\":[" + results + "]";
  if (!error.empty()) answer += ",\"error\":" + text::JsonString(error);
  return Json(answer + "}");
}

OwnAnswer BookSite::Heartbeat(std::string_view query) {
  presence_.Heard(QueryValue(query, "page"), ReaderPresence::StateNamed(QueryValue(query, "state")));
  return {kNoContent, "text/plain", ""};
}

std::optional<OwnAnswer> BookSite::BookEntry(std::string_view entry_text) const {
  std::string name;
  try {
    std::optional<std::string> page = protocol::FindUnderEntryNames(entry_text, [&](const std::string& tried) {
      name = tried;  // the last one tried: the name as the reader would write it
      return archive::IsWebPageName(tried) || !book_.LocateEntry(tried).found
                 ? book_.TryFindEntry(tried)
                 : std::optional<std::string>(std::string());
    });
    if (!page) return OwnAnswer{kNotFound, "text/html; charset=utf-8", protocol::MissingPageNotice(name)};
    // Sound, films, pictures and the rest go out a piece at a time.
    if (!archive::IsWebPageName(name)) return std::nullopt;
    std::string type = protocol::ContentTypeForName(name);
    if (type == "text/html" && !DeclaresCharset(*page)) type += "; charset=" + encoding_.web_charset();
    std::string_view path = entry_text.substr(0, entry_text.find_first_of("?#"));
    return OwnAnswer{200, type, WithBookAddressesRelative(std::move(*page), path)};
  } catch (const archive::EZLibError& error) {
    return OwnAnswer{kServerError, "text/html; charset=utf-8",
                     protocol::UnreadableEntryNotice(text::UpperCaseAscii(name), "cannot be inflated", "zlib",
                                                     error.what())};
  }
}

}  // namespace onebook::serve
