/*
 * Turns the BROWSER variable into a list of argument vectors and spawns them in turn until one
 * starts. Each child runs on its own, with a detached thread waiting for it, so the caller gets
 * its answer at once and no zombie is left behind.
 */
#include "platform/browser_launch.h"

#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "text/ascii.h"

extern char** environ;

namespace onebook::platform {
namespace {

constexpr std::string_view kDesktopHandler = "xdg-open";

// Starts `command` and leaves a thread to collect it when it ends. The
// browser gets no signal blocked and none ignored: whoever starts it may
// have blocked some to take them in turn, and a web server here ignores
// SIGPIPE.
bool Start(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which must stay unchanged until posix_spawnp
  // returns.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none;
  sigemptyset(&none);
  // A signal mask and ignored signals both survive exec, so each needs its own attribute, and
  // neither takes effect without its flag below.
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  int failed = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself. No child exists then, and OpenInBrowser goes on
  // to the next command.
  if (failed != 0) return false;
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

std::vector<std::vector<std::string>> BrowserCommands(std::string_view browser_variable, const std::string& address) {
  std::vector<std::vector<std::string>> commands;
  std::vector<std::string> listed;
  text::SplitString(browser_variable, ":", listed, false);
  for (const std::string& entry : listed) {
    std::vector<std::string> words;
    text::SplitString(entry, " ", words, false);
    if (words.empty()) continue;
    bool placed = false;
    for (std::string& word : words) {
      if (word.find("%s") == std::string::npos) continue;
      // The entry is split before the address goes in, so a blank or colon in the address cannot
      // break it up. For address A, "a -n %s:b" gives {a, -n, A}, {b, A} and then {xdg-open, A}.
      word = text::ReplaceAll(word, "%s", address);
      placed = true;
    }
    if (!placed) words.push_back(address);
    commands.push_back(std::move(words));
  }
  commands.push_back({std::string(kDesktopHandler), address});
  return commands;
}

bool OpenInBrowser(const std::string& address) {
  const char* browser = std::getenv("BROWSER");
  for (const std::vector<std::string>& command : BrowserCommands(browser != nullptr ? browser : "", address))
    if (Start(command)) return true;
  return false;
}

}  // namespace onebook::platform
