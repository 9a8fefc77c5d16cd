/*
 * Starts Xvfb in a child with -displayfd, so it writes the display number it took to a pipe; reads
 * that number up to the newline, exports DISPLAY and the xcb platform, runs body, then terminates
 * and reaps the server.
 */
#include "PrivateXServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

int runOnPrivateXServer(const std::function<int()>& body) {
  // Xvfb tells the display number it took through a pipe.
  int fds[2];
  if (pipe(fds) != 0) return 2;
  const pid_t xvfb = fork();
  if (xvfb == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit ends the child without running the parent's exit
    // handlers.
    _exit(127);
  }
  close(fds[1]);
  std::string display;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') display += ch;
  close(fds[0]);
  // A failed fork, or a pipe closed before any digit arrived, both count as the server not
  // starting.
  if (xvfb < 0 || display.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    if (xvfb > 0) kill(xvfb, SIGTERM);
    return 2;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const int rc = body();
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  return rc;
}
