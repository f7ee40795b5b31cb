// Zip archives made in tests: members stored or deflated, with whatever
// names, flags and recorded sizes a test wants to lie about.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/zlib_codec.h"
#include "tests/bitmap_fixture.h"

namespace onebook::testing {

struct ZipFixtureMember {
  std::string name = {};
  std::string content = {};
  bool deflate = true;
  uint16_t flags = 0;
  std::optional<uint32_t> recorded_size = std::nullopt;  // instead of the content's size
  std::optional<uint32_t> recorded_crc = std::nullopt;   // instead of the content's CRC-32
  std::optional<uint16_t> method = std::nullopt;         // instead of 8 (deflated) or 0 (stored)
};

inline void AppendLittleEndian(std::string& bytes, uint32_t value, size_t width) {
  bytes.resize(bytes.size() + width);
  PutLittleEndian(bytes, bytes.size() - width, value, width);
}

// Bare deflate data: a zlib stream without its 2-byte header and 4-byte
// trailer.
inline std::string RawDeflate(const std::string& content) {
  std::string stream = archive::DeflateBuffer(content, Z_BEST_COMPRESSION, Z_DEFAULT_STRATEGY);
  return stream.substr(2, stream.size() - 6);
}

inline std::string ZipBytes(const std::vector<ZipFixtureMember>& members) {
  std::string zip, directory;
  for (const ZipFixtureMember& member : members) {
    std::string data = member.deflate ? RawDeflate(member.content) : member.content;
    uint32_t crc = member.recorded_crc.value_or(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(member.content.data()), static_cast<uInt>(member.content.size()))));
    uint32_t size = member.recorded_size.value_or(static_cast<uint32_t>(member.content.size()));
    auto fields = [&](std::string& out) {  // from "version needed" to the extra field's length
      AppendLittleEndian(out, 20, 2);
      AppendLittleEndian(out, member.flags, 2);
      AppendLittleEndian(out, member.method.value_or(member.deflate ? 8 : 0), 2);
      AppendLittleEndian(out, 0, 4);  // time and date
      AppendLittleEndian(out, crc, 4);
      AppendLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
      AppendLittleEndian(out, size, 4);
      AppendLittleEndian(out, static_cast<uint32_t>(member.name.size()), 2);
      AppendLittleEndian(out, 0, 2);
    };
    uint32_t offset = static_cast<uint32_t>(zip.size());
    AppendLittleEndian(zip, 0x04034b50, 4);
    fields(zip);
    zip += member.name + data;

    AppendLittleEndian(directory, 0x02014b50, 4);
    AppendLittleEndian(directory, 20, 2);  // made by
    fields(directory);
    AppendLittleEndian(directory, 0, 2);  // comment length
    AppendLittleEndian(directory, 0, 4);  // disk, internal attributes
    AppendLittleEndian(directory, 0, 4);  // external attributes
    AppendLittleEndian(directory, offset, 4);
    directory += member.name;
  }
  uint32_t directory_offset = static_cast<uint32_t>(zip.size());
  zip += directory;
  AppendLittleEndian(zip, 0x06054b50, 4);
  AppendLittleEndian(zip, 0, 4);  // disks
  AppendLittleEndian(zip, static_cast<uint32_t>(members.size()), 2);
  AppendLittleEndian(zip, static_cast<uint32_t>(members.size()), 2);
  AppendLittleEndian(zip, static_cast<uint32_t>(directory.size()), 4);
  AppendLittleEndian(zip, directory_offset, 4);
  AppendLittleEndian(zip, 0, 2);  // comment length
  return zip;
}

}  // namespace onebook::testing
