// The XML documents of an EPUB (2 and 3) that say what it holds:
//
//   META-INF/container.xml   names the package document (rootfile);
//   the package document     title (dc:title), manifest of every file
//                            with its id, href and properties, and the
//                            spine, the reading order;
//   navigation document      (EPUB 3) an XHTML page whose
//                            <nav epub:type="toc"> holds nested <ol>
//                            lists of <li><a href="...">Caption</a>;
//   NCX                      (EPUB 2) <navMap> of nested <navPoint>s, each
//                            with <navLabel><text> and <content src>;
//   META-INF/encryption.xml  which files are encrypted, and how.
//
// Hrefs are returned as written; the caller resolves them against the
// document that holds them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sources/outline.h"

namespace onebook::sources {

// The package document's path in the container, as written; empty when the
// container names none.
std::string PackagePathOfContainer(std::string_view container_xml);

struct EpubManifestItem {
  std::string id;
  std::string href;
  std::string media_type;
  std::string properties;  // space-separated ("nav", "cover-image", ...)
};

struct EpubSpineItem {
  std::string idref;
  bool linear = true;  // false for linear="no"
};

// The most manifest items, and the most spine items, a package document
// may list; real books list a few thousand.
inline constexpr size_t kMaxPackageItems = 100000;

struct EpubPackage {
  std::string title;  // the first dc:title, blanks collapsed
  std::vector<EpubManifestItem> manifest;
  std::vector<EpubSpineItem> spine;
  std::string spine_toc;  // the spine's toc attribute: the NCX's id

  const EpubManifestItem* FindItem(std::string_view id) const;
  // The EPUB 3 navigation document: the item whose properties hold "nav".
  const EpubManifestItem* NavigationItem() const;
  // The NCX: the item the spine names, else the first of the NCX type.
  const EpubManifestItem* NcxItem() const;
  // The first spine item read in order (linear), else the first of all.
  const EpubManifestItem* FirstPage() const;
};

// Throws SourceError for a manifest or a spine of more than
// kMaxPackageItems items.
EpubPackage ParsePackage(std::string_view package_xml);

// The items of the first <nav> whose epub:type holds "toc": the caption of
// each <li>'s <a> or <span>, and the <a>'s href as the page. Throws
// SourceError past kMaxOutlineItems items.
std::vector<OutlineItem> ReadNavigationToc(std::string_view navigation_xhtml);

// The items of an NCX's <navMap>: each <navPoint>'s label, and the src of
// its <content> as the page. Throws SourceError past kMaxOutlineItems items.
std::vector<OutlineItem> ReadNcxNavMap(std::string_view ncx_xml);

// Whether encryption.xml encrypts anything other than fonts: fonts are
// often obfuscated in books sold without DRM (the IDPF's and Adobe's
// obfuscation), while any other encryption means the pages cannot be read
// without the seller's key.
bool EncryptsMoreThanFonts(std::string_view encryption_xml);

}  // namespace onebook::sources
