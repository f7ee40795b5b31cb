#include "archive/book_writer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/marker_search.h"
#include "platform/file_system.h"
#include "text/ascii.h"

namespace onebook::archive {
namespace {

bool HoldsMarker(std::string_view bytes) {
  return bytes.find(StartMarker()) != std::string_view::npos ||
         bytes.find(EndMarker()) != std::string_view::npos;
}

// One zlib stream of stored (uncompressed) blocks, cut wherever the content
// holds a marker: the cut puts a block header, whose first byte is 0 or 1
// and so in no marker, between the marker's second and third bytes. This is
// the way out for incompressible data (pictures, archives), which deflate
// stores as it is, markers and all, at every level.
std::string StoredWithoutContentMarkers(std::string_view content, size_t longest_block) {
  std::vector<size_t> cuts;
  auto cut_inside = [&](size_t position) {
    cuts.push_back(position + 2);
    return true;
  };
  ForEachMarker(content, 0, content.size(), cut_inside, cut_inside);
  std::string stream = "\x78\x01";  // deflate, 32K window, no dictionary
  size_t position = 0;
  auto next_cut = cuts.begin();
  do {
    size_t end = std::min(content.size(), position + longest_block);
    while (next_cut != cuts.end() && *next_cut <= position) ++next_cut;
    if (next_cut != cuts.end() && *next_cut < end) end = *next_cut;
    auto length = static_cast<uint16_t>(end - position);
    stream += static_cast<char>(end == content.size() ? 1 : 0);  // last block?
    for (uint16_t field : {length, static_cast<uint16_t>(~length)}) {
      stream += static_cast<char>(field & 0xFF);
      stream += static_cast<char>(field >> 8);
    }
    stream.append(content.substr(position, end - position));
    position = end;
  } while (position < content.size());
  uLong check = adler32(0, nullptr, 0);
  for (size_t at = 0; at < content.size();) {  // adler32 counts in uInt
    size_t slice = std::min<size_t>(content.size() - at, UINT_MAX);
    check = adler32(check, reinterpret_cast<const Bytef*>(content.data() + at), static_cast<uInt>(slice));
    at += slice;
  }
  for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>((check >> shift) & 0xFF);
  return stream;
}

// The first compression whose output holds no marker. Compressed data is
// close to random, so the first attempt almost always does; the others are
// there so that the rare unlucky page still builds. Without `compress`, only
// the ways that store the content as it is.
std::string CompressWithoutMarkers(std::string_view content, std::string_view name, bool compress) {
  static constexpr struct {
    int level;
    int strategy;
  } kAttempts[] = {
      {Z_BEST_COMPRESSION, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY},
      {Z_BEST_COMPRESSION, Z_FILTERED},         {Z_BEST_COMPRESSION, Z_HUFFMAN_ONLY},
      {Z_BEST_COMPRESSION, Z_RLE},              {Z_BEST_COMPRESSION, Z_FIXED},
      {Z_NO_COMPRESSION, Z_DEFAULT_STRATEGY},
  };
  for (const auto& attempt : kAttempts) {
    if (!compress && attempt.level != Z_NO_COMPRESSION) continue;
    std::string payload = DeflateBuffer(content, attempt.level, attempt.strategy);
    if (!HoldsMarker(payload)) return payload;
  }
  // A block's length fields could, with the bytes around them, still spell
  // a marker; another longest block length moves every one of them.
  for (size_t longest_block = 65535; longest_block > 65500; --longest_block) {
    std::string payload = StoredWithoutContentMarkers(content, longest_block);
    if (!HoldsMarker(payload)) return payload;
  }
  throw BookWriteError("cannot store \"" + std::string(name) +
                       "\": every compression of it holds an archive marker");
}

std::span<const unsigned char> AsBytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

struct WrittenEntry {
  std::string name;
  size_t payload_begin;
  size_t payload_end;
};

// Reads the written file back as the viewer will and checks that the scan
// lists exactly our names and that each lookup lands on its own payload.
void VerifyBook(const std::string& path, const std::vector<WrittenEntry>& written) {
  BookImage book = BookImage::Open(path);
  std::vector<std::string> names = book.EntryScan();
  bool same_names = names.size() == written.size();
  for (size_t i = 0; same_names && i < names.size(); ++i) same_names = names[i] == written[i].name;
  if (!same_names)
    throw BookWriteError("the viewer and the entries together hold a stray archive marker");
  for (const WrittenEntry& entry : written) {
    PayloadLocation location = book.LocateEntry(entry.name);
    if (!location.found || location.begin != entry.payload_begin ||
        location.end != entry.payload_end)
      throw BookWriteError("the entry \"" + entry.name + "\" would not be found as written");
  }
}

}  // namespace

std::string StoredPayload(std::string_view content, std::string_view name, bool compress) {
  return CompressWithoutMarkers(content, name, compress);
}

std::string CheckEntryName(std::string_view name) {
  if (name.empty()) return "an entry name is empty";
  if (!CanBeEntryName(name)) return "the name holds a NUL byte";
  if (StoredEntryName(name).size() > kMaxEntryNameLength) return "the name is longer than 4096 bytes as stored";
  if (name.find(StartMarker()) != std::string_view::npos ||
      name.find(EndMarker()) != std::string_view::npos)
    return "the name holds an archive marker";
  if (text::TrimControlAndBlank(name).size() != name.size())
    return "the name begins or ends with a blank or control character";
  if (text::UpperCaseAscii(name) != name) return "the name holds lower-case letters";
  return {};
}

size_t CountStartMarkers(std::string_view viewer) {
  size_t count = 0;
  for (size_t at = viewer.find(StartMarker()); at != std::string_view::npos;
       at = viewer.find(StartMarker(), at + 1))
    ++count;
  return count;
}

size_t FindEndMarkerBeforeName(std::string_view viewer) {
  for (size_t at = viewer.find(EndMarker()); at != std::string_view::npos;
       at = viewer.find(EndMarker(), at + 1)) {
    size_t next = at + kMarkerLength;
    if (next < viewer.size() && CanBeginEntryName(viewer[next])) return at;
  }
  return std::string_view::npos;
}

void WriteBook(std::string_view viewer, std::vector<PendingEntry> entries, const std::string& output,
               unsigned mode, const std::function<void(const WriteProgress&)>& progress,
               EntryWatcher* watcher) {
  if (size_t markers = CountStartMarkers(viewer); markers != 1)
    throw BookWriteError("the viewer must hold the archive's start marker exactly once; it holds it " +
                         std::to_string(markers) + " times");
  if (size_t at = FindEndMarkerBeforeName(viewer); at != std::string_view::npos)
    throw BookWriteError("the viewer holds the archive's end marker before a name byte, at byte " +
                         std::to_string(at) + ": entries whose names begin with that byte could not be found");
  for (const PendingEntry& entry : entries)
    if (std::string problem = CheckEntryName(entry.name); !problem.empty())
      throw BookWriteError("cannot store \"" + (CanBeEntryName(entry.name) ? entry.name : text::EscapeBytes(entry.name)) +
                           "\": " + problem);  // an exception's text ends at a NUL
  // Sorted by the names as stored, in which the prefix rule holds.
  {
    std::vector<std::pair<std::string, PendingEntry>> keyed;
    keyed.reserve(entries.size());
    for (PendingEntry& entry : entries) keyed.emplace_back(StoredEntryName(entry.name), std::move(entry));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
  }
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].name == entries[i - 1].name)
      throw BookWriteError("two files make the same entry \"" + entries[i].name + "\"");
  std::string closing_name;
  if (watcher != nullptr) {
    closing_name = watcher->ClosingName();
    if (std::string problem = CheckEntryName(closing_name); !problem.empty())
      throw BookWriteError("cannot store \"" + closing_name + "\": " + problem);
    for (const PendingEntry& entry : entries)
      if (StoredEntryName(entry.name).starts_with(StoredEntryName(closing_name))) closing_name.clear();
  }
  const size_t total = entries.size() + (closing_name.empty() ? 0 : 1);

  platform::AtomicFileWriter file(output, static_cast<mode_t>(mode));
  size_t offset = 0;
  std::vector<WrittenEntry> written;
  written.reserve(total);
  auto write_entry = [&](const std::string& name, std::string_view payload) {
    std::string head = EntryHead(name);
    std::string tail = EntryTail(name);
    file.Write(AsBytes(head));
    file.Write(AsBytes(payload));
    file.Write(AsBytes(tail));
    size_t payload_begin = offset + head.size();
    written.push_back({name, payload_begin, payload_begin + payload.size()});
    offset = payload_begin + payload.size() + tail.size();
  };
  file.Write(AsBytes(viewer));
  offset = viewer.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const PendingEntry& entry = entries[i];
    if (progress) progress({i, total, entry.name});
    std::string content = entry.content();
    std::string payload = CompressWithoutMarkers(content, entry.name, true);
    if (watcher != nullptr) watcher->Stored(entry.name, content, payload);
    write_entry(entry.name, payload);
  }
  if (!closing_name.empty()) {
    if (progress) progress({entries.size(), total, closing_name});
    std::string payload = watcher->ClosingPayload(offset);
    if (HoldsMarker(payload)) throw BookWriteError("the entry \"" + closing_name + "\" holds an archive marker");
    if (!payload.empty()) write_entry(closing_name, payload);
  }
  if (progress) progress({total, total, {}});
  VerifyBook(file.temporary_path(), written);
  file.Commit();
}

}  // namespace onebook::archive
