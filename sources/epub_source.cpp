#include "sources/epub_source.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "archive/entry_format.h"
#include "platform/file_system.h"
#include "sources/epub_package.h"
#include "sources/generated_settings.h"
#include "sources/outline.h"
#include "sources/page_references.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMimetypeFile = "mimetype";
constexpr std::string_view kMetaFolder = "META-INF/";
constexpr std::string_view kContainerFile = "META-INF/container.xml";
constexpr std::string_view kEncryptionFile = "META-INF/encryption.xml";
constexpr std::string_view kRightsFile = "META-INF/rights.xml";

class EpubReader {
 public:
  EpubReader(const std::string& epub_path, const ZipLimits& limits)
      : path_(epub_path), zip_(std::make_shared<ZipArchive>(ZipArchive::Open(epub_path, limits))) {
    for (const ZipMember& member : zip_->members()) by_upper_name_.emplace(text::UpperCaseAscii(member.name), &member);
  }

  SourceBook Read() {
    if (Member(kRightsFile) != nullptr || EncryptsMoreThanFonts(ReadMember(kEncryptionFile).value_or("")))
      Fail("it is encrypted (DRM); its pages cannot be read without the seller's key");
    std::optional<std::string> container = ReadMember(kContainerFile);
    if (!container) Fail("it holds no " + std::string(kContainerFile) + "; is it an EPUB?");
    std::optional<std::string> package_path = text::NormalizePath(PackagePathOfContainer(*container));
    std::optional<std::string> package_xml = ReadMember(package_path.value_or(""));
    if (!package_xml) Fail("the package document \"" + package_path.value_or("") + "\" is missing");
    package_path_ = Member(*package_path)->name;
    try {
      package_ = ParsePackage(*package_xml);
    } catch (const SourceError& refused) {
      Fail(refused.what());
    }
    if (const EpubManifestItem* ncx = package_.NcxItem())
      if (const ZipMember* member = Member(ItemPath(*ncx))) ncx_path_ = member->name;

    std::vector<OutlineItem> outline = OutlineFrom(package_.NavigationItem(), ReadNavigationToc);
    if (outline.empty()) outline = OutlineFrom(package_.NcxItem(), ReadNcxNavMap);
    std::string contents_stream;
    try {
      contents_stream = ContentsStreamFromOutline(outline, book_.contents_origin);
    } catch (const SourceError& refused) {
      Fail(refused.what());
    }

    for (size_t i = 0; i < zip_->members().size(); ++i) {
      const std::string& name = zip_->members()[i].name;
      if (name == kMimetypeFile || text::StartsWithIgnoringAsciiCase(name, kMetaFolder) || name == package_path_ ||
          name == ncx_path_)
        continue;
      book_.AddFile(name, [zip = zip_, i] { return zip->Read(zip->members()[i]); });
    }
    if (!contents_stream.empty())
      book_.entries.push_back({std::string(archive::kContentsEntry),
                               [stream = std::move(contents_stream)] { return stream; }});

    GeneratedSettings settings;
    settings.title = package_.title;
    if (const EpubManifestItem* first = package_.FirstPage()) settings.home = ItemPath(*first);
    settings.has_contents = !outline.empty();
    std::string own_settings = (fs::path(path_).parent_path() / "book.ini").string();
    std::error_code error;
    std::string own = fs::is_regular_file(own_settings, error) ? platform::ReadWholeFile(own_settings) : "";
    std::string text;
    try {
      text = SettingsText(settings, own);
    } catch (const SourceError& refused) {
      Fail(refused.what());
    }
    book_.entries.push_back({std::string(archive::kSettingsEntry), [text] { return text; }});
    book_.settings_origin = package_path_;
    return std::move(book_);
  }

 private:
  [[noreturn]] void Fail(const std::string& problem) const {
    throw SourceError("\"" + path_ + "\": " + problem);
  }

  // The member at `path`, found whatever the letter case.
  const ZipMember* Member(std::string_view path) const {
    auto found = by_upper_name_.find(text::UpperCaseAscii(path));
    return found == by_upper_name_.end() ? nullptr : found->second;
  }
  std::optional<std::string> ReadMember(std::string_view path) const {
    const ZipMember* member = Member(path);
    if (member == nullptr) return std::nullopt;
    return zip_->Read(*member);
  }

  // A manifest item's path in the container; empty when its href is no
  // path there.
  std::string ItemPath(const EpubManifestItem& item) const {
    ReferenceTarget target = ResolveReference(package_path_, item.href);
    return target.kind == ReferenceTarget::Kind::kFile ? target.path : std::string();
  }

  // The items of a document's contents with their pages resolved against
  // the document's own path; an href leading out of the container (another
  // scheme, "..") opens no page.
  std::vector<OutlineItem> Resolved(std::vector<OutlineItem> items, const std::string& document_path) const {
    for (OutlineItem& item : items) {
      ReferenceTarget target = ResolveReference(document_path, item.page);
      size_t fragment = item.page.find('#');
      item.page = target.kind != ReferenceTarget::Kind::kFile ? std::string()
                  : fragment == std::string::npos             ? target.path
                                                              : target.path + item.page.substr(fragment);
    }
    return items;
  }

  // The contents the manifest item's document gives, read by `read`, with
  // that document as the contents' origin; none without such a document.
  std::vector<OutlineItem> OutlineFrom(const EpubManifestItem* item,
                                       std::vector<OutlineItem> (*read)(std::string_view)) {
    std::string path = item == nullptr ? std::string() : ItemPath(*item);
    std::optional<std::string> document = ReadMember(path);
    if (!document) return {};
    book_.contents_origin = Member(path)->name;
    try {
      return Resolved(read(*document), path);
    } catch (const SourceError& refused) {
      Fail(book_.contents_origin + ": " + refused.what());
    }
  }

  std::string path_;
  std::shared_ptr<const ZipArchive> zip_;
  std::map<std::string, const ZipMember*> by_upper_name_;
  std::string package_path_;
  std::string ncx_path_;
  EpubPackage package_;
  SourceBook book_;
};

}  // namespace

SourceBook ReadEpubSource(const std::string& epub_path, const ZipLimits& limits) {
  return EpubReader(epub_path, limits).Read();
}

}  // namespace onebook::sources
