// The readers of what authors bring, on arbitrary bytes: the bytes as a zip
// archive (an EPUB) whose members are read within small bounds, and every
// member, and the bytes themselves, through the markup readers. Members must
// come out exactly as large as recorded, every path a reference resolves to
// must stay inside the book, and decoding character references must keep
// UTF-8 text UTF-8, as must the text the search panel reads of a page. The
// bytes as a book's title and home page give settings of one line each.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contents/contents_tree.h"
#include "fuzz/fuzz_support.h"
#include "search/hit_context.h"
#include "settings/book_settings.h"
#include "settings/text_encoding.h"
#include "sources/epub_package.h"
#include "sources/generated_settings.h"
#include "sources/markup_scanner.h"
#include "sources/outline.h"
#include "sources/page_references.h"
#include "sources/sitemap.h"
#include "sources/source_book.h"
#include "sources/zip_archive.h"
#include "text/ascii.h"
#include "text/character_references.h"

namespace onebook::fuzzing {
namespace {

using namespace onebook::sources;

void CheckInsideTheBook(std::string_view from, std::string_view reference) {
  ReferenceTarget target = ResolveReference(from, reference);
  if (target.kind != ReferenceTarget::Kind::kFile || target.path.empty()) return;
  FUZZ_CHECK(!target.path.starts_with("/"));
  std::vector<std::string> parts;
  text::SplitString(target.path, "/", parts, /*keep_empty=*/true);
  for (const std::string& part : parts) FUZZ_CHECK(part != ".." && part != "." && !part.empty());
}

void CheckOutline(const std::vector<OutlineItem>& items) {
  try {
    std::string stream = ContentsStreamFromOutline(items, "fuzz");
    // Written as the viewer reads it: one node an item, nothing cut short.
    contents::ContentsTree tree;
    size_t loaded = 0;
    tree.OnNodeLoaded = [&loaded](contents::ContentsTree&, contents::ContentsNode&) { ++loaded; };
    tree.LoadFromBytes(stream);
    FUZZ_CHECK(loaded == items.size() && !tree.truncated() && !tree.too_large());
  } catch (const SourceError&) {
    // a page name longer than a node holds
  }
  for (const OutlineItem& item : items) CheckInsideTheBook("OEBPS/nav.xhtml", item.page);
}

// The search panel's reading of a page: the text a reader sees, and the
// words around a hit, whole characters of UTF-8 text, within their width.
void ReadAsSearchResult(std::string_view bytes) {
  const std::string text = search::PageText(bytes);
  if (!settings::IsValidUtf8(bytes)) return;
  FUZZ_CHECK(settings::IsValidUtf8(text));
  for (std::string_view query : {"e", "the"}) {
    search::HitContext context = search::TextAroundFirstHit(text, query, 20);
    std::string shown = context.before + context.hit + context.after;
    FUZZ_CHECK(settings::IsValidUtf8(shown));
    FUZZ_CHECK(context.hit.empty() || text::EqualIgnoringAsciiCase(context.hit, query));
    // 20 characters and two ellipses of three bytes each, at four bytes a character at most.
    FUZZ_CHECK(shown.size() <= 20 * 4 + 2 * 3);
  }
}

// A document's readers refuse more items than a book may hold; any other
// error is a fault.
template <typename Read>
void ReadWithinBounds(Read read) {
  try {
    read();
  } catch (const SourceError&) {
    // more contents items, manifest or spine items than a book may hold
  }
}

// The settings a book made from the bytes would get, with the bytes as its
// title and home page: refused, or every line a key of its own.
void CheckGeneratedSettings(std::string_view bytes) {
  GeneratedSettings generated;
  generated.title = std::string(bytes);
  generated.home = std::string(bytes.substr(0, 300));
  for (bool with_home : {true, false}) {
    if (!with_home) generated.home.clear();
    std::string text;
    try {
      text = SettingsText(generated, "");
    } catch (const SourceError&) {
      FUZZ_CHECK(with_home);  // only a name is refused
      continue;
    }
    for (size_t i = 0; i < text.size(); ++i) {
      auto byte = static_cast<unsigned char>(text[i]);
      if (byte == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
      else if (byte == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
      else FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    }
    settings::BookSettings read = settings::ReadBookSettings(text);
    FUZZ_CHECK(read.StartMessage.empty() && read.logoURL.empty() && !read.BookmarkEnabled && !read.link_commands);
    if (with_home) FUZZ_CHECK(read.HomePage == text::TrimControlAndBlank(generated.home));
  }
}

void ReadAsMarkup(std::string_view bytes) {
  for (const std::string& reference : PageReferences(bytes, PageKind::kMarkup)) CheckInsideTheBook("a/b.htm", reference);
  for (const std::string& reference : PageReferences(bytes, PageKind::kStyleSheet)) CheckInsideTheBook("c.css", reference);
  ReadWithinBounds([&] { CheckOutline(ReadNavigationToc(bytes)); });
  ReadWithinBounds([&] { CheckOutline(ReadNcxNavMap(bytes)); });
  ReadWithinBounds([&] {
    EpubPackage package = ParsePackage(bytes);
    FUZZ_CHECK(package.manifest.size() <= kMaxPackageItems && package.spine.size() <= kMaxPackageItems);
    package.FirstPage();
    package.NcxItem();
  });
  ReadWithinBounds([&] {
    for (const SitemapItem& item : ReadSitemap(bytes))
      for (const SitemapTopic& topic : item.topics) CheckInsideTheBook("", topic.local);
  });
  PackagePathOfContainer(bytes);
  EncryptsMoreThanFonts(bytes);
  if (settings::IsValidUtf8(bytes)) FUZZ_CHECK(settings::IsValidUtf8(text::DecodeCharacterReferences(bytes)));
  ReadAsSearchResult(bytes);
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace onebook::sources;
  std::string_view bytes = onebook::fuzzing::AsText(data, size);
  onebook::fuzzing::ReadAsMarkup(bytes);
  onebook::fuzzing::CheckGeneratedSettings(bytes);
  try {
    ZipArchive zip = ZipArchive::FromBytes(std::string(bytes), "fuzz.epub", ZipLimits{1 << 20, 4 << 20});
    for (const ZipMember& member : zip.members()) {
      FUZZ_CHECK(!member.name.empty());
      onebook::fuzzing::CheckInsideTheBook("", member.name);
      try {
        std::string content = zip.Read(member);
        FUZZ_CHECK(content.size() == member.size);
        onebook::fuzzing::ReadAsMarkup(content);
      } catch (const ZipError&) {
        // a damaged member
      }
    }
  } catch (const ZipError&) {
    // no zip archive we read
  }
  return 0;
}
