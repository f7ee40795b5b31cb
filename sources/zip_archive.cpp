/*
 * Reads a zip archive from a mapped file or from memory through one view of its bytes. Opening
 * finds the end record, walks the central directory and vets each member's name, method and
 * declared sizes, so a single bad member refuses the whole archive before anything is inflated.
 * Reading a member later goes by those directory values, using the local header only to find where
 * the data starts, and then verifies length and checksum. Every failure leaves as an exception
 * carrying the archive's label.
 */
#include "sources/zip_archive.h"

#include <zlib.h>

#include <algorithm>

#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
// The comment's length is a 16-bit field, which bounds how far back the end record can lie.
constexpr size_t kLongestComment = 0xFFFF;

constexpr uint16_t kEncryptedFlag = 1;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// Zip numbers stand least significant byte first. The casts to unsigned char keep bytes from 0x80
// up from being sign-extended into the other half. Neither reader checks bounds, so callers must
// have done so.
uint16_t Read16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}
uint32_t Read32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(Read16(bytes, at)) | static_cast<uint32_t>(Read16(bytes, at + 2)) << 16;
}

// Rounds down to whole mebibytes, so a limit below 1 MiB is shown as 0 MiB.
std::string MiB(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The name as a message can hold it: an exception's text ends at its first
// NUL byte, so a name holding one is shown escaped.
std::string Shown(const std::string& name) {
  return name.find('\0') == std::string::npos ? name : text::EscapeBytes(name);
}

// Why a member's name is refused, or empty when it is not.
std::string_view RefusedName(std::string_view name) {
  // Every check below, and every file call, would see the name cut at the
  // NUL: "..\0x" would pass for a name and act as "..".
  if (name.find('\0') != std::string_view::npos) return "its name holds a NUL byte";
  if (name.starts_with("/")) return "its name is an absolute path";
  if (name.size() >= 2 && text::IsAsciiLetter(name[0]) && name[1] == ':') return "its name starts with a drive";
  std::vector<std::string> parts;
  // Only a whole part equal to ".." counts: "a/../b" is refused, "a..b" is not. The caller must
  // have turned "\" into "/" first, or "a\..\b" would look like a single part.
  text::SplitString(name, "/", parts, /*keep_empty=*/false);
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return "its name holds a \"..\" part";
  return {};
}

}  // namespace

ZipArchive ZipArchive::Open(const std::string& path, const ZipLimits& limits) {
  ZipArchive archive;
  archive.label_ = path;
  archive.file_ = std::make_unique<platform::MappedFile>(path);
  archive.bytes_ = archive.file_->bytes();
  archive.ReadDirectory(limits);
  return archive;
}

ZipArchive ZipArchive::FromBytes(std::string bytes, std::string label, const ZipLimits& limits) {
  ZipArchive archive;
  archive.label_ = std::move(label);
  // The string lives on the heap because the view points into it. Held directly in the archive, a
  // short string could keep its characters inside the object, and moving the archive would leave
  // the view dangling.
  archive.owned_ = std::make_unique<std::string>(std::move(bytes));
  archive.bytes_ = *archive.owned_;
  archive.ReadDirectory(limits);
  return archive;
}

void ZipArchive::Fail(const std::string& problem) const { throw ZipError("\"" + label_ + "\": " + problem); }

void ZipArchive::ReadDirectory(const ZipLimits& limits) {
  // The end record stands last, followed only by the archive's comment.
  if (bytes_.size() < kEndOfDirectorySize) Fail("not a zip archive (too short)");
  size_t end = std::string_view::npos;
  size_t lowest = bytes_.size() > kEndOfDirectorySize + kLongestComment
                      ? bytes_.size() - kEndOfDirectorySize - kLongestComment
                      : 0;
  // Searches backwards from the last place a whole record fits. The extra 1 is undone by the
  // decrement in the condition: in a file of 22 bytes, it starts at 1 and tests offset 0.
  for (size_t at = bytes_.size() - kEndOfDirectorySize + 1; at-- > lowest;) {
    // The signature may also occur by chance inside the comment, so a candidate counts only if the
    // comment length it declares fits in the file.
    if (Read32(bytes_, at) == kEndOfDirectorySignature &&
        at + kEndOfDirectorySize + Read16(bytes_, at + 20) <= bytes_.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) Fail("not a zip archive (no end of central directory)");
  if (end >= kZip64LocatorSize && Read32(bytes_, end - kZip64LocatorSize) == kZip64LocatorSignature)
    Fail("ZIP64 archives are not read");
  if (Read16(bytes_, end + 4) != 0 || Read16(bytes_, end + 6) != 0 ||
      Read16(bytes_, end + 8) != Read16(bytes_, end + 10))
    Fail("archives split into parts are not read");
  size_t count = Read16(bytes_, end + 10);
  size_t directory_size = Read32(bytes_, end + 12);
  size_t directory = Read32(bytes_, end + 16);
  // Comparing the start first keeps the subtraction from wrapping below zero.
  if (directory > end || directory_size > end - directory)
    Fail("damaged zip archive (the central directory lies outside the file)");

  size_t at = directory;
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    // The fixed part must fit before its fields are read; the variable lengths found there are
    // checked in turn before the name is cut out.
    if (at + kDirectoryEntrySize > directory + directory_size || Read32(bytes_, at) != kDirectoryEntrySignature)
      Fail("damaged zip archive (central directory entry " + std::to_string(i + 1) + ")");
    uint16_t flags = Read16(bytes_, at + 8);
    ZipMember member;
    member.method = Read16(bytes_, at + 10);
    member.crc = Read32(bytes_, at + 16);
    member.compressed_size = Read32(bytes_, at + 20);
    member.size = Read32(bytes_, at + 24);
    size_t name_length = Read16(bytes_, at + 28);
    size_t record = kDirectoryEntrySize + name_length + Read16(bytes_, at + 30) + Read16(bytes_, at + 32);
    member.local_header_offset = Read32(bytes_, at + 42);
    if (at + record > directory + directory_size)
      Fail("damaged zip archive (central directory entry " + std::to_string(i + 1) + ")");
    std::string written(bytes_.substr(at + kDirectoryEntrySize, name_length));
    // Moves on before the folder test below, whose continue would otherwise leave the position on
    // the same record.
    at += record;

    std::string slashed = text::ReplaceAll(written, "\\", "/");
    // Names past this point hold no NUL, so the later messages quote them unescaped.
    if (std::string_view why = RefusedName(slashed); !why.empty())
      Fail("refused member \"" + Shown(written) + "\": " + std::string(why));
    if (slashed.ends_with("/") && member.size == 0) continue;  // a folder
    member.name = text::NormalizePath(slashed).value_or("");
    if (member.name.empty()) Fail("refused member \"" + written + "\": it has no name");
    if (flags & kEncryptedFlag) Fail("member \"" + written + "\" is encrypted");
    if (member.method != kStored && member.method != kDeflated)
      Fail("member \"" + written + "\" uses compression method " + std::to_string(member.method) +
           ", which is not read (only stored and deflated members are)");
    // In ZIP64 a field of all ones means that the real value stands in the extra field, so it must
    // not be taken as a size or offset.
    if (member.compressed_size == UINT32_MAX || member.size == UINT32_MAX || member.local_header_offset == UINT32_MAX)
      Fail("ZIP64 archives are not read");
    if (member.size > limits.member)
      Fail("member \"" + written + "\" would inflate to more than " + MiB(limits.member));
    // Adds up declared sizes, which is enough because reading rejects a member whose content
    // differs from its declared size.
    total += member.size;
    if (total > limits.total) Fail("the members would inflate to more than " + MiB(limits.total) + " in all");
    members_.push_back(std::move(member));
  }
}

const ZipMember* ZipArchive::Find(std::string_view name) const {
  // Letter case counts, and of several members with one name the first in the directory is
  // returned. The pointer belongs to this archive.
  for (const ZipMember& member : members_)
    if (member.name == name) return &member;
  return nullptr;
}

std::string ZipArchive::Read(const ZipMember& member) const {
  auto damaged = [&](const std::string& why) { Fail("damaged member \"" + member.name + "\" (" + why + ")"); };
  size_t header = member.local_header_offset;
  // The order matters: the offset is checked before the subtraction, and the room for a header
  // before its signature is read.
  if (header > bytes_.size() || bytes_.size() - header < kLocalHeaderSize ||
      Read32(bytes_, header) != kLocalHeaderSignature)
    damaged("no local header");
  // The name and extra field lengths come from the local header, since its extra field may differ
  // in length from the directory's.
  size_t data = header + kLocalHeaderSize + Read16(bytes_, header + 26) + Read16(bytes_, header + 28);
  if (data > bytes_.size() || bytes_.size() - data < member.compressed_size) damaged("cut short");
  std::string_view payload = bytes_.substr(data, member.compressed_size);

  std::string content;
  if (member.method == kStored) {
    if (member.compressed_size != member.size) damaged("stored size differs from its size");
    content = payload;
  } else {
    try {
      // The declared size doubles as the output limit, so a false entry cannot make the content
      // grow past what was vetted on opening.
      content = archive::InflateRawBuffer(payload, member.size);
    } catch (const archive::EZDecompressionError& error) {
      // At the limit the codec says "insufficient memory": the member holds
      // more than its directory entry declares.
      damaged(std::string_view(error.what()) == archive::ZlibMessage(Z_MEM_ERROR)
                  ? "larger than its recorded size"
                  : error.what());
    }
    if (content.size() != member.size) damaged("smaller than its recorded size");
  }
  // Runs for stored and deflated members alike, catching changed bytes that leave the length
  // intact.
  if (archive::Crc32(content) != member.crc) damaged("CRC-32 mismatch");
  return content;
}

}  // namespace onebook::sources
