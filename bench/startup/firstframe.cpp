// firstframe RUNS PROGRAM [ARGS...]: starts PROGRAM RUNS times and prints, for each run, the
// milliseconds from the start to the first Expose of a top-level window titled "ZQ Orvelle",
// then the median. The program is killed after each run. A program that ends, or shows nothing
// within 20 s, fails the measurement (exit status 1).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
bool titled(Display* d, Window w) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool ok = std::strcmp(name, "ZQ Orvelle") == 0;
    XFree(name);
    return ok;
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: firstframe RUNS PROGRAM [ARGS...]\n");
    return 64;
  }
  const int runs = std::atoi(argv[1]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "firstframe: no display\n");
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
      std::perror("posix_spawn");
      return 1;
    }
    bool seen = false;
    while (!seen) {
      while (!seen && XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == CreateNotify) XSelectInput(d, ev.xcreatewindow.window, ExposureMask | PropertyChangeMask);
        if (ev.type == Expose && titled(d, ev.xexpose.window)) seen = true;
      }
      if (seen) break;
      int status = 0;
      const bool ended = waitpid(pid, &status, WNOHANG) == pid;
      const bool late = std::chrono::steady_clock::now() - start > std::chrono::seconds(20);
      if (ended || late) {
        std::fprintf(stderr, "firstframe: %s %s\n", argv[2], ended ? "ended without a frame" : "showed nothing in 20 s");
        if (!ended) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
        }
        return 1;
      }
      pollfd pfd{ConnectionNumber(d), POLLIN, 0};
      poll(&pfd, 1, 100);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    times.push_back(ms);
    std::printf("run %d: %.1f ms\n", i + 1, ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::sort(times.begin(), times.end());
  std::printf("median: %.1f ms\n", times[times.size() / 2]);
  XCloseDisplay(d);
  return 0;
}
