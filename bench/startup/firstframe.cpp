// firstframe [--settle FILE | --match FILE] PROGRAM [ARGS...]
// Starts PROGRAM once on the X display and watches the contents of its top-level window titled
// "ZQ Orvelle": once it is mapped, its pixels are read from the server every millisecond or two,
// each look one request answered into shared memory and compared in place, so that a frame is seen
// within about two milliseconds of being drawn, for either program alike.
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

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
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
  // Reads the window's pixels into the shared image: false when they cannot be read (not mapped,
  // gone). One request, answered in place: no copy, so that the watch costs the server and us
  // little and looks again soon.
  bool grab(Window w) { return XShmGetImage(d_, w, image_, 0, 0, AllPlanes) != 0; }
  std::string pixels() const {
    return std::string(image_->data, size_t(image_->bytes_per_line) * size_t(image_->height));
  }
  // Whether what was read shows what REFERENCE holds: all but one pixel in a thousand alike in
  // colour (the fourth byte, unused or alpha, is not compared).
  bool shows(const std::string& reference) const {
    const size_t bytes = size_t(image_->bytes_per_line) * size_t(image_->height);
    if (reference.size() != bytes || image_->bits_per_pixel != 32) return false;
    if (std::memcmp(image_->data, reference.data(), bytes) == 0) return true;
    const size_t pixels = bytes / 4, allowed = pixels / 1000;
    size_t differ = 0;
    // Counted a block at a time, so that the count within a block is one vectorised loop.
    constexpr size_t kBlock = 4096;
    for (size_t from = 0; from < pixels; from += kBlock) {
      const size_t to = std::min(pixels, from + kBlock);
      for (size_t i = from; i < to; ++i) {
        uint32_t a, b;
        std::memcpy(&a, image_->data + i * 4, 4);
        std::memcpy(&b, reference.data() + i * 4, 4);
        differ += ((a ^ b) & 0x00FFFFFFu) != 0;
      }
      if (differ > allowed) return false;
    }
    return true;
  }

 private:
  Display* d_;
  XImage* image_ = nullptr;
  XShmSegmentInfo info_{};
  bool attached_ = false;
};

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
    if (shown && grabber->grab(shown)) {
      if (!settle && grabber->shows(reference)) {
        ms = std::chrono::duration<double, std::milli>(now - start).count();
        break;
      }
      if (settle) {
        std::string frame = grabber->pixels();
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
    poll(&pfd, 1, 1);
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
