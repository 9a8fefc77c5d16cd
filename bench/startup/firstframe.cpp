// firstframe [--settle FILE | --match FILE] PROGRAM [ARGS...]
// Starts PROGRAM once on the X display and watches the contents of its top-level window titled
// "ZQ Orvelle" (read from the server's copy every 2 ms, so that no event can be missed).
//   --settle FILE  waits until the window's contents stay the same for 2 s (at most 20 s) and saves
//                  them to FILE: the interface as it settles, the reference for --match.
//   --match FILE   prints "first_frame MS": the milliseconds from the start to the first frame
//                  that shows what FILE holds (all but one pixel in a thousand alike, for a
//                  blinking caret), i.e. the interface drawn, not an empty window.
// The program is killed afterwards. A program that ends, or shows no such frame within 20 s, is
// reported on standard output ("no frame: WHY") with exit status 3.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

bool titled(Display* d, Window w) {
  char* name = nullptr;
  bool ok = false;
  if (XFetchName(d, w, &name) && name) ok = std::strcmp(name, "ZQ Orvelle") == 0;
  if (name) XFree(name);
  return ok;
}

// A window that went away between the listing and the read is no error of ours.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The server's copy of a window's contents, through shared memory.
class Grabber {
 public:
  Grabber(Display* d, int width, int height) : d_(d) {
    const int screen = DefaultScreen(d);
    image_ = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, nullptr, &info_,
                             unsigned(width), unsigned(height));
    if (!image_) return;
    info_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    attached_ = info_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d, &info_);
    XSync(d, False);
    // Removed once both sides are attached: nothing is left behind should we be killed.
    shmctl(info_.shmid, IPC_RMID, nullptr);
  }
  ~Grabber() {
    if (attached_) {
      XShmDetach(d_, &info_);
      XSync(d_, False);
      shmdt(info_.shmaddr);
    }
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;
  bool ok() const { return attached_; }
  bool fits(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, w, &a) && a.width == image_->width && a.height == image_->height;
  }
  // The window's pixels, or empty when it cannot be read (not mapped, another size, gone).
  std::string grab(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d_, w, &a) || a.map_state != IsViewable || a.width != image_->width ||
        a.height != image_->height)
      return {};
    if (!XShmGetImage(d_, w, image_, 0, 0, AllPlanes)) return {};
    return std::string(image_->data, size_t(image_->bytes_per_line) * size_t(image_->height));
  }

 private:
  Display* d_;
  XImage* image_ = nullptr;
  XShmSegmentInfo info_{};
  bool attached_ = false;
};

bool alike(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  size_t differ = 0;
  for (size_t i = 0; i + 4 <= a.size(); i += 4)
    if (std::memcmp(a.data() + i, b.data() + i, 3) != 0) ++differ;
  return differ * 1000 <= a.size() / 4;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "--settle") != 0 && std::strcmp(argv[1], "--match") != 0)) {
    std::fprintf(stderr, "usage: firstframe --settle FILE | --match FILE PROGRAM [ARGS...]\n");
    return 64;
  }
  const bool settle = std::strcmp(argv[1], "--settle") == 0;
  const std::string file = argv[2];
  std::string reference;
  if (!settle) {
    std::ifstream in(file, std::ios::binary);
    reference.assign(std::istreambuf_iterator<char>(in), {});
    if (reference.empty()) {
      std::fprintf(stderr, "firstframe: no reference frame in %s\n", file.c_str());
      return 1;
    }
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "firstframe: no display\n");
    return 1;
  }
  XSetErrorHandler(ignoreErrors);
  int width = 920, height = 640;
  if (const char* size = std::getenv("FIRSTFRAME_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
  auto grabber = XShmQueryExtension(d) ? std::make_unique<Grabber>(d, width, height) : nullptr;
  if (!grabber || !grabber->ok()) {
    std::fprintf(stderr, "firstframe: the X server shares no memory with us\n");
    return 1;
  }
  // Every window the program makes is seen from its creation on: the root's notices are asked
  // for before the program starts.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, True);

  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::perror("posix_spawn");
    return 1;
  }
  std::vector<Window> windows;
  Window shown = 0;
  std::string last;
  auto lastChange = Clock::now();
  const char* failure = nullptr;
  double ms = 0;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == CreateNotify) windows.push_back(ev.xcreatewindow.window);
    }
    // Qt titles a hidden 1x1 leader window alike: the one watched is the one of the frame's size.
    if (!shown)
      for (const Window w : windows)
        if (grabber->fits(w) && titled(d, w)) shown = w;
    const auto now = Clock::now();
    if (shown) {
      std::string frame = grabber->grab(shown);
      if (!settle && alike(frame, reference)) {
        ms = std::chrono::duration<double, std::milli>(now - start).count();
        break;
      }
      if (settle && !frame.empty()) {
        if (frame != last) {
          last = std::move(frame);
          lastChange = now;
        } else if (now - lastChange > std::chrono::seconds(2)) {
          break;
        }
      }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      failure = "the program ended";
      break;
    }
    if (now - start > std::chrono::seconds(20)) {
      // Something that keeps moving (an animation) never settles: its latest frame serves.
      if (settle && !last.empty()) break;
      failure = shown ? "its window never showed the interface in 20 s" : "no window in 20 s";
      break;
    }
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    poll(&pfd, 1, 2);
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  grabber.reset();
  XCloseDisplay(d);
  if (failure) {
    std::printf("no frame: %s: %s\n", argv[3], failure);
    return 3;
  }
  if (settle) {
    std::ofstream out(file, std::ios::binary);
    out << last;
    return out ? 0 : 1;
  }
  std::printf("first_frame %.1f\n", ms);
  return 0;
}
