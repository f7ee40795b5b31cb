// The members of a zip archive (an EPUB is one), read with the same bounds
// as a book's own entries: no member may inflate past the per-entry limit,
// and all of them together past a total limit, so that a small hostile
// archive cannot fill the memory or the disk.
//
// Read: the central directory of a single-part archive, members stored or
// deflated. Refused with a message: ZIP64 and spanned archives, other
// compression methods, encrypted members, and member names that are
// absolute, start with a drive, hold a ".." part or hold a NUL byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zlib_codec.h"
#include "platform/mapped_file.h"

namespace onebook::sources {

// An archive that cannot be read, or a member refused. The message names
// the archive and, where there is one, the member.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ZipLimits {
  // The total allowed for every member together, as a multiple of the
  // per-member limit.
  static constexpr size_t kTotalFactor = 16;

  size_t member = archive::kDefaultInflateLimit;
  size_t total = archive::kDefaultInflateLimit * kTotalFactor;

  static ZipLimits ForMemberLimit(size_t member_limit) {
    return {member_limit, member_limit > SIZE_MAX / kTotalFactor ? SIZE_MAX : member_limit * kTotalFactor};
  }
};

struct ZipMember {
  // As stored, with "\" read as "/" and "." and empty parts dropped.
  std::string name;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t size = 0;
  uint32_t local_header_offset = 0;
};

class ZipArchive {
 public:
  // Maps the file; throws platform::FileError when it cannot be read, and
  // ZipError when it is no zip archive we read.
  static ZipArchive Open(const std::string& path, const ZipLimits& limits = {});
  // An archive held in memory; `label` names it in messages.
  static ZipArchive FromBytes(std::string bytes, std::string label, const ZipLimits& limits = {});

  ZipArchive(ZipArchive&&) noexcept = default;
  ZipArchive& operator=(ZipArchive&&) noexcept = default;

  const std::string& label() const { return label_; }
  // The file members in the order of the central directory; folders are
  // left out.
  const std::vector<ZipMember>& members() const { return members_; }
  // The member of exactly this name, or null.
  const ZipMember* Find(std::string_view name) const;

  // The member's bytes, checked against its recorded size and CRC-32.
  // Throws ZipError for a damaged member.
  std::string Read(const ZipMember& member) const;

 private:
  ZipArchive() = default;
  void ReadDirectory(const ZipLimits& limits);
  [[noreturn]] void Fail(const std::string& problem) const;

  std::string label_;
  std::unique_ptr<platform::MappedFile> file_;  // set when mapped
  std::unique_ptr<std::string> owned_;          // set when held in memory
  std::string_view bytes_;
  std::vector<ZipMember> members_;
};

}  // namespace onebook::sources
