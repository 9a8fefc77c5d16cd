#pragma once
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A private X server for the tests that draw on a real display: Xvfb on a free display number,
// told to us through a pipe; DISPLAY and the xcb platform are set for the process. Ended when
// the object goes.
class XvfbDisplay {
 public:
  XvfbDisplay() {
    // A server left to find a free display itself (-displayfd alone) probes every number in use
    // from 0 up, connecting to the other tests' servers as it goes. Each server gets a number of
    // its own instead, from the process id, and the next ones when that is taken; -displayfd
    // still tells when it listens.
    // ORVELLE_XVFB_DISPLAY names the first number to try instead, for a run kept to a range of
    // displays of its own.
    const char* first = std::getenv("ORVELLE_XVFB_DISPLAY");
    const int base = first && *first ? std::atoi(first) : -1;
    for (int attempt = 0; attempt < 8 && !ok_; ++attempt)
      start(base >= 0 ? base + attempt : 200 + (int(getpid()) * 8 + attempt) % 60000);
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  bool ok() const { return ok_; }

 private:
  void start(int number) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      // A test that dies without running destructors (a sanitizer abort) takes its server along,
      // so that nothing holds the test's output open.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string fd = std::to_string(fds[1]);
      // A run at a larger scale (QT_SCALE_FACTOR) gets a screen as much larger, so that the same
      // windows fit on it.
      const char* scaleText = std::getenv("QT_SCALE_FACTOR");
      const double scale = scaleText ? std::max(1.0, std::atof(scaleText)) : 1.0;
      const std::string screen =
          std::to_string(int(1280 * scale)) + "x" + std::to_string(int(800 * scale)) + "x24";
      const std::string display = ":" + std::to_string(number);
      // A server resets when its last client leaves, and a client that connects during the reset
      // is turned away ("could not connect to display"); under a full parallel run that was seen
      // about once in 500 connections. The tests connect one client after another, so the
      // server never resets.
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-noreset", "-screen", "0", screen.c_str(),
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string display;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') display += ch;
    close(fds[0]);
    if (pid_ < 0 || display.empty()) {
      std::fprintf(stderr, "Xvfb did not start on :%d\n", number);
      if (pid_ > 0) waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return;
    }
    // A server that reported its display and then gave up is no display of ours.
    if (waitpid(pid_, nullptr, WNOHANG) != 0) {
      std::fprintf(stderr, "Xvfb ended after choosing display :%s\n", display.c_str());
      pid_ = -1;
      return;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ok_ = true;
  }

  pid_t pid_ = -1;
  bool ok_ = false;
};
