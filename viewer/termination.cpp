#include "viewer/termination.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <csignal>

namespace onebook::viewer {
namespace {

volatile sig_atomic_t g_asked = 0;
int g_wake_pipe[2] = {-1, -1};

std::function<void()>& EndAction() {
  static std::function<void()> end;
  return end;
}

// All a signal handler may do: note the signal, and wake the main loop.
void OnSignal(int) {
  g_asked = 1;
  const char byte = 1;
  ssize_t ignored = write(g_wake_pipe[1], &byte, 1);
  (void)ignored;
}

void RunEnd() {
  static bool ending = false;  // a second signal while ending changes nothing
  if (ending || !EndAction()) return;
  ending = true;
  EndAction()();
}

}  // namespace

void EndOnSignals(std::function<void()> end) {
  EndAction() = std::move(end);
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_unix_fd_add(
      g_wake_pipe[0], G_IO_IN,
      +[](gint, GIOCondition, gpointer) -> gboolean {
        RunEnd();
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

void EndIfAsked() {
  if (g_asked != 0) RunEnd();
}

}  // namespace onebook::viewer
