/*
 * Reads the XML documents that describe an EPUB: the container, the package, the two kinds of
 * contents list and the encryption list. Each reader makes one forward pass over a MarkupScanner's
 * tokens and builds no tree, so nesting lives in counters and stacks of open elements.
 * ParsePackage fills the manifest and spine, and the EpubPackage lookups then choose the contents
 * documents and the first page from them. Missing elements and attributes give empty values, while
 * too many package items raise SourceError.
 */
#include "sources/epub_package.h"

#include <optional>
#include <unordered_map>

#include "sources/markup_scanner.h"
#include "sources/source_book.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

// Whole tokens are compared, so "nav" is found in "cover-image nav" but not in "navigation".
bool HasToken(std::string_view list, std::string_view wanted) {
  std::vector<std::string> tokens;
  text::SplitString(list, " ", tokens, /*keep_empty=*/false);
  for (const std::string& token : tokens)
    if (text::TrimControlAndBlank(token) == wanted) return true;
  return false;
}

// A self-closing tag counts as a start tag too, so callers that wait for an end tag must test
// self_closing themselves.
bool IsStart(const MarkupToken& token, std::string_view local_name) {
  return token.kind == MarkupToken::Kind::kStartTag && LocalName(token.name) == local_name;
}
bool IsEnd(const MarkupToken& token, std::string_view local_name) {
  return token.kind == MarkupToken::Kind::kEndTag && LocalName(token.name) == local_name;
}

// A missing attribute and an empty one both come back as an empty string.
std::string Attribute(const MarkupToken& token, std::string_view name) {
  return std::string(text::TrimControlAndBlank(token.Attribute(name).value_or("")));
}

// Collects the text of one element, nested elements of the same name
// included, from its start tag to its end tag.
class TextCapture {
 public:
  bool active() const { return depth_ > 0; }
  void Start(std::string_view element) {
    // Copied rather than kept as a view, because the name may come from a token that the scanner
    // overwrites on its next step.
    element_ = element;
    depth_ = 1;
    text_.clear();
  }
  // Feeds a token; true when it ended the capture.
  bool Feed(const MarkupToken& token) {
    if (token.kind == MarkupToken::Kind::kText) {
      text_ += token.DecodedText();
    } else if (LocalName(token.name) == element_ && !token.self_closing) {
      // The depth makes an inner element of the same name harmless: a <span> within a <span> takes
      // it 1, 2, 1, 0, and only the last step ends the capture. Self-closing tags are left out,
      // having no end tag to balance them.
      depth_ += token.kind == MarkupToken::Kind::kStartTag ? 1 : -1;
      return depth_ == 0;
    }
    return false;
  }
  std::string Text() const { return text::CollapseWhiteSpace(text_); }

 private:
  std::string element_;
  int depth_ = 0;
  std::string text_;
};

std::string TooManyPackageItems(std::string_view list) {
  return "the package document's " + std::string(list) + " lists more than " + std::to_string(kMaxPackageItems) +
         " items";
}

}  // namespace

std::string PackagePathOfContainer(std::string_view container_xml) {
  std::string first;
  MarkupScanner scanner(container_xml);
  MarkupToken token;
  while (scanner.Next(token)) {
    if (!IsStart(token, "rootfile")) continue;
    std::string path = Attribute(token, "full-path");
    if (Attribute(token, "media-type") == "application/oebps-package+xml" && !path.empty()) return path;
    // Kept as the fallback: the first non-empty path of whatever media type, used when no rootfile
    // has both the package type and a path.
    if (first.empty()) first = path;
  }
  return first;
}

// The first of several items with the same id wins. The pointer leads into `manifest` itself, so
// it must not be kept once the manifest changes or the package is gone.
const EpubManifestItem* EpubPackage::FindItem(std::string_view id) const {
  for (const EpubManifestItem& item : manifest)
    if (item.id == id) return &item;
  return nullptr;
}

const EpubManifestItem* EpubPackage::NavigationItem() const {
  for (const EpubManifestItem& item : manifest)
    if (HasToken(item.properties, "nav")) return &item;
  return nullptr;
}

const EpubManifestItem* EpubPackage::NcxItem() const {
  // The test for an empty spine_toc matters because a manifest item without an id has an empty one
  // and would otherwise match.
  if (const EpubManifestItem* named = FindItem(spine_toc); named != nullptr && !spine_toc.empty()) return named;
  for (const EpubManifestItem& item : manifest)
    if (item.media_type == "application/x-dtbncx+xml") return &item;
  return nullptr;
}

const EpubManifestItem* EpubPackage::FirstPage() const {
  // Looked up in a map: a spine of many items that name nothing must not
  // cost spine times manifest.
  std::unordered_map<std::string_view, const EpubManifestItem*> by_id;
  // emplace keeps the entry already there, so duplicate ids resolve to the first item, as in
  // FindItem. The keys are views of the manifest's own strings.
  for (const EpubManifestItem& item : manifest) by_id.emplace(item.id, &item);
  auto find = [&](const std::string& id) {
    auto found = by_id.find(id);
    return found == by_id.end() ? nullptr : found->second;
  };
  // Linear items are preferred. The second pass takes any spine item that resolves, so a book
  // whose items are all non-linear still opens.
  for (const EpubSpineItem& item : spine)
    if (item.linear)
      if (const EpubManifestItem* page = find(item.idref)) return page;
  for (const EpubSpineItem& item : spine)
    if (const EpubManifestItem* page = find(item.idref)) return page;
  return nullptr;
}

EpubPackage ParsePackage(std::string_view package_xml) {
  EpubPackage package;
  MarkupScanner scanner(package_xml);
  MarkupToken token;
  TextCapture title;
  bool title_read = false;
  while (scanner.Next(token)) {
    if (title.active()) {
      if (title.Feed(token)) {
        package.title = title.Text();
        // Only the first title is kept; later ones no longer start a capture.
        title_read = true;
      }
    } else if (IsStart(token, "title") && !title_read && !token.self_closing) {
      title.Start("title");
    } else if (IsStart(token, "item")) {
      // Tested before adding, so exactly kMaxPackageItems items are accepted and the next one
      // throws.
      if (package.manifest.size() == kMaxPackageItems) throw SourceError(TooManyPackageItems("manifest"));
      package.manifest.push_back({Attribute(token, "id"), Attribute(token, "href"), Attribute(token, "media-type"),
                                  Attribute(token, "properties")});
    } else if (IsStart(token, "spine")) {
      package.spine_toc = Attribute(token, "toc");
    } else if (IsStart(token, "itemref")) {
      if (package.spine.size() == kMaxPackageItems) throw SourceError(TooManyPackageItems("spine"));
      package.spine.push_back({Attribute(token, "idref"), Attribute(token, "linear") != "no"});
    }
  }
  return package;
}

std::vector<OutlineItem> ReadNavigationToc(std::string_view navigation_xhtml) {
  std::vector<OutlineItem> items;
  struct OpenItem {
    size_t list_depth;  // the <ol> the item's <li> stands in
    size_t index;       // in `items`
    bool labelled = false;
  };
  std::vector<OpenItem> open;
  size_t nav_depth = 0;
  size_t toc_nav_depth = 0;  // 0: not inside the toc
  size_t list_depth = 0;
  TextCapture label;

  MarkupScanner scanner(navigation_xhtml);
  MarkupToken token;
  while (scanner.Next(token)) {
    // Nothing is pushed or popped while a label is being captured, so open.back() is still the
    // item that started it.
    if (label.active()) {
      if (label.Feed(token)) items[open.back().index].caption = label.Text();
      continue;
    }
    if (IsStart(token, "nav") && !token.self_closing) {
      ++nav_depth;
      // Remembers the level at which the toc opened. With the toc at level 1 and another <nav>
      // inside it at 2, the inner end tag only lowers nav_depth; the contents end at the outer
      // one.
      if (toc_nav_depth == 0 && HasToken(Attribute(token, "epub:type"), "toc")) toc_nav_depth = nav_depth;
      continue;
    }
    if (IsEnd(token, "nav")) {
      if (toc_nav_depth != 0 && nav_depth == toc_nav_depth) break;  // the first toc is the contents
      if (nav_depth > 0) --nav_depth;
      continue;
    }
    if (toc_nav_depth == 0 || token.kind == MarkupToken::Kind::kText) continue;

    if (IsStart(token, "ol") && !token.self_closing) {
      ++list_depth;
    } else if (IsEnd(token, "ol")) {
      while (!open.empty() && open.back().list_depth >= list_depth) open.pop_back();
      // Lowered only after the pops, which need the depth of the list being closed. Closing list 2
      // drops its items and keeps the parent item of list 1 open.
      if (list_depth > 0) --list_depth;
    } else if (IsStart(token, "li") && list_depth > 0) {
      // A <li> left open ends where its sibling begins.
      while (!open.empty() && open.back().list_depth >= list_depth) open.pop_back();
      CheckRoomForOutlineItem(items.size());
      // Items of the outermost list get depth 0. The branch requires list_depth > 0, without which
      // this unsigned subtraction would wrap.
      items.push_back({list_depth - 1, {}, {}});
      open.push_back({list_depth, items.size() - 1});
    } else if (IsEnd(token, "li")) {
      if (!open.empty() && open.back().list_depth == list_depth) open.pop_back();
    } else if ((IsStart(token, "a") || IsStart(token, "span")) && !open.empty() && !open.back().labelled &&
               open.back().list_depth == list_depth) {
      // Set at the start tag, so the first <a> or <span> settles the label even when its text is
      // empty.
      open.back().labelled = true;
      if (IsStart(token, "a")) items[open.back().index].page = Attribute(token, "href");
      if (!token.self_closing) label.Start(LocalName(token.name));
    }
  }
  return items;
}

std::vector<OutlineItem> ReadNcxNavMap(std::string_view ncx_xml) {
  std::vector<OutlineItem> items;
  struct OpenPoint {
    size_t index;
    bool labelled = false;
    bool has_page = false;
  };
  std::vector<OpenPoint> open;
  bool in_map = false;
  bool in_label = false;
  TextCapture label;

  MarkupScanner scanner(ncx_xml);
  MarkupToken token;
  while (scanner.Next(token)) {
    if (label.active()) {
      if (label.Feed(token)) items[open.back().index].caption = label.Text();
      continue;
    }
    if (IsStart(token, "navmap")) {
      in_map = true;
    } else if (IsEnd(token, "navmap")) {
      break;
    } else if (!in_map || token.kind == MarkupToken::Kind::kText) {
      continue;
    } else if (IsStart(token, "navpoint") && !token.self_closing) {
      // Self-closing points never get here: with no end tag to pop them, every later point would
      // sit one level too deep.
      CheckRoomForOutlineItem(items.size());
      // The number of points still open is the new point's depth, so this must precede the push
      // onto `open`.
      items.push_back({open.size(), {}, {}});
      open.push_back({items.size() - 1});
    } else if (IsEnd(token, "navpoint")) {
      if (!open.empty()) open.pop_back();
    } else if (IsStart(token, "navlabel") && !open.empty() && !open.back().labelled) {
      in_label = true;
    } else if (IsEnd(token, "navlabel")) {
      // Marked at the end of the label, not its start. Later labels of the same point are then
      // ignored, but several <text> elements within one label each replace the caption.
      if (in_label && !open.empty()) open.back().labelled = true;
      in_label = false;
    } else if (IsStart(token, "text") && in_label && !token.self_closing) {
      label.Start("text");
    } else if (IsStart(token, "content") && !open.empty() && !open.back().has_page) {
      open.back().has_page = true;
      items[open.back().index].page = Attribute(token, "src");
    }
  }
  return items;
}

bool EncryptsMoreThanFonts(std::string_view encryption_xml) {
  constexpr std::string_view kFontObfuscations[] = {"http://www.idpf.org/2008/embedding",
                                                    "http://ns.adobe.com/pdf/enc#RC"};
  size_t encrypted = 0;
  size_t fonts = 0;
  MarkupScanner scanner(encryption_xml);
  MarkupToken token;
  while (scanner.Next(token)) {
    if (IsStart(token, "encrypteddata")) ++encrypted;
    if (!IsStart(token, "encryptionmethod")) continue;
    std::string algorithm = Attribute(token, "algorithm");
    bool font = false;
    for (std::string_view obfuscation : kFontObfuscations) font = font || algorithm == obfuscation;
    if (!font) return true;
    ++fonts;
  }
  // Catches encrypted entries that state no method: three entries with two font methods give true.
  // An empty document gives false.
  return encrypted > fonts;
}

}  // namespace onebook::sources
