#include "serve/book_site_run.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "platform/browser_launch.h"
#include "protocol/loopback_server.h"
#include "serve/book_site.h"
#include "text/ascii.h"

namespace onebook::serve {
namespace {

// How often the run looks whether the reader has gone.
constexpr time_t kWatchSeconds = 1;

// The signals that end the run. They are blocked in every thread (the
// server's threads inherit the mask) and taken here, in order.
sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// Waits up to kWatchSeconds for one of `signals`; true when one came.
bool SignalCame(const sigset_t& signals) {
  timespec wait{kWatchSeconds, 0};
  int taken = sigtimedwait(&signals, nullptr, &wait);
  return taken > 0;
}

}  // namespace

int RunBookSite(const archive::BookImage& book, const std::string& argument1, bool open_browser) {
  const sigset_t signals = EndingSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  BookSite site(book, argument1);
  std::optional<protocol::LoopbackServer> server;
  try {
    server.emplace(book, [&site](std::string_view entry_text) { return site.Answer(entry_text); });
  } catch (const std::runtime_error& error) {
    std::cerr << "eBook: " << text::EscapeBytes(error.what()) << '\n';
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return 1;
  }
  const std::string& address = server->base_address();
  std::cout << address << std::endl;
  if (open_browser && !platform::OpenInBrowser(address))
    std::cerr << "eBook: no browser could be started (neither $BROWSER nor xdg-open); open " << address
              << " in one\n";
  while (!SignalCame(signals))
    if (open_browser && site.presence().Gone()) break;
  server.reset();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return 0;
}

}  // namespace onebook::serve
