// A shared object loaded from memory: found by its exported symbol, mapped
// from an anonymous memory file rather than any file on disk, and reported
// as not loaded, with the reason, when a step fails; a library of the
// system's held by its name.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/memory_library.h"

namespace onebook::platform {
namespace {

std::vector<unsigned char> TinyLibraryBytes() {
  std::string text = ReadWholeFile(ONEBOOK_TINY_LIBRARY);
  return {text.begin(), text.end()};
}

struct MemoryLibraryTest : ::testing::Test {
  void TearDown() override { RestoreMemoryLibraryCalls(); }
};

TEST_F(MemoryLibraryTest, LoadsFromAMemoryFileAndFindsTheSymbol) {
  std::vector<unsigned char> bytes = TinyLibraryBytes();
  MemoryLibrary library = MemoryLibrary::Load(bytes, "onebook-tiny-test");
  ASSERT_TRUE(library.loaded()) << library.reason();
  auto answer = reinterpret_cast<int (*)()>(library.Symbol("onebook_tiny_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(library.Symbol("onebook_no_such_symbol"), nullptr);
  // Mapped from the memory file, which no folder holds.
  std::string maps = ReadWholeFile("/proc/self/maps");
  EXPECT_NE(maps.find("/memfd:onebook-tiny-test"), std::string::npos) << maps;
}

TEST_F(MemoryLibraryTest, AFailedStepLeavesItNotLoadedWithTheReason) {
  std::vector<unsigned char> tiny = TinyLibraryBytes();
  std::vector<unsigned char> not_elf = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'E', 'L', 'F'};
  // One loaded before: a later memory file must not be taken for it.
  ASSERT_TRUE(MemoryLibrary::Load(tiny, "onebook-loaded-before").loaded());
  struct Case {
    const char* name;
    void (*break_calls)(MemoryLibraryCallTable&);
    const std::vector<unsigned char>* bytes;
    const char* reason;
  } cases[] = {
      {"no memory file",
       [](MemoryLibraryCallTable& calls) {
         calls.memfd_create = [](const char*, unsigned) { return errno = EMFILE, -1; };
       },
       &tiny, "cannot make a memory file"},
      {"write refused",
       [](MemoryLibraryCallTable& calls) {
         calls.write = [](int, const void*, size_t) -> ssize_t { return errno = ENOSPC, -1; };
       },
       &tiny, "cannot write the memory file"},
      {"write stops short",
       [](MemoryLibraryCallTable& calls) { calls.write = [](int, const void*, size_t) -> ssize_t { return 0; }; },
       &tiny, "cannot write the memory file"},
      {"loader refuses, says nothing",
       [](MemoryLibraryCallTable& calls) {
         calls.dlopen = [](const char*, int) -> void* { return nullptr; };
         calls.dlerror = []() -> char* { return nullptr; };
       },
       &tiny, "the loader refused it"},
      {"not a shared object", [](MemoryLibraryCallTable&) {}, &not_elf, "onebook-case: "},
  };
  for (const Case& c : cases) {
    RestoreMemoryLibraryCalls();
    c.break_calls(MemoryLibraryCalls());
    MemoryLibrary library = MemoryLibrary::Load(*c.bytes, "onebook-case");
    EXPECT_FALSE(library.loaded()) << c.name;
    EXPECT_NE(library.reason().find(c.reason), std::string::npos) << c.name << ": " << library.reason();
    EXPECT_EQ(library.Symbol("onebook_tiny_answer"), nullptr) << c.name;
  }
}

// A library of the system's, held by its name: released once, when its
// hold goes (moved holds release nothing); a missing one says why.
TEST_F(MemoryLibraryTest, ALibraryHoldReleasesItOnceAndNamesWhatIsMissing) {
  static int closed = 0;
  MemoryLibraryCalls().dlclose = [](void* handle) { return ++closed, ::dlclose(handle); };
  {
    LibraryHold held = LibraryHold::Load("libz.so.1");
    ASSERT_TRUE(held.loaded()) << held.reason();
    LibraryHold moved = std::move(held);
    EXPECT_TRUE(moved.loaded());
    EXPECT_EQ(closed, 0);
  }
  EXPECT_EQ(closed, 1);
  LibraryHold missing = LibraryHold::Load("libonebook-no-such-library.so.0");
  EXPECT_FALSE(missing.loaded());
  EXPECT_NE(missing.reason().find("libonebook-no-such-library.so.0"), std::string::npos) << missing.reason();
}

}  // namespace
}  // namespace onebook::platform
