// One entry inflated a piece at a time, for whoever hands it on as it goes:
// the loopback server sends sound and films this way, so that never more
// than one piece of an entry is in memory, however large it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace onebook::archive {

class EntryInflater {
 public:
  // `payload` is the entry's zlib stream (BookImage::LocateEntry); it must
  // outlive the inflater. Nothing is read before the first Read.
  explicit EntryInflater(std::string_view payload);
  ~EntryInflater();
  EntryInflater(const EntryInflater&) = delete;
  EntryInflater& operator=(const EntryInflater&) = delete;

  // Up to `room` next bytes of the entry into `out`; 0 only at its end.
  // Throws EZDecompressionError with zlib's text, as InflateBuffer does
  // ("buffer error" for a stream cut short, "data error" for damage).
  size_t Read(char* out, size_t room);
  // Reads and drops up to `count` bytes; returns how many there were.
  uint64_t Skip(uint64_t count);
  // Bytes handed out or skipped so far.
  uint64_t position() const;
  bool at_end() const;

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// The inflated size of the entry whose zlib stream is `payload`, found by
// inflating it through once. Throws EZDecompressionError.
uint64_t InflatedSize(std::string_view payload);

}  // namespace onebook::archive
