// Small books made in memory for tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/book_writer.h"
#include "platform/file_system.h"

namespace onebook::testing {

// Stands in for the viewer's executable: holds the start marker once,
// followed by a zero byte, as the real viewer does.
std::string FakeViewer();

// One entry exactly as stored: start marker, name, 0xB6, payload, end
// marker, name. The payload is taken as given (already compressed).
std::string RawEntry(std::string_view name, std::string_view payload);

// One entry whose payload is `content` compressed.
std::string Entry(std::string_view name, std::string_view content);

// `viewer` followed by Entry() of each (name, content) pair, in the order
// given.
std::string BookAfter(std::string viewer, const std::vector<std::pair<std::string, std::string>>& entries);
// The same after FakeViewer().
std::string Book(const std::vector<std::pair<std::string, std::string>>& entries);

// The (name, content) pairs as entries for WriteBook, in the order given.
std::vector<archive::PendingEntry> PendingEntries(const std::vector<std::pair<std::string, std::string>>& list);

// A fresh temporary folder, removed with everything in it on destruction.
class TemporaryFolder : public platform::PrivateFolder {
 public:
  TemporaryFolder() : platform::PrivateFolder("onebook-test-") {}
};

// Writes a file (making its folders), for source trees built in a test.
void WriteTestFile(const std::string& path, std::string_view bytes);

// The most memory `process` has held so far (its VmHWM), in kB; 0 when
// that cannot be read, as once it has ended. Read while it runs: the
// system's account of a finished child also counts what it shared with
// its parent before it started its program.
long PeakMemoryKb(pid_t process);

}  // namespace onebook::testing
