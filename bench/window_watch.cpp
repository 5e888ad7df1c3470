// Times one program from its start to its first window on screen, as an X client that
// watches the whole screen:
//
//   window_watch [--trace] [--limit SECONDS] -- PROGRAM [ARGUMENTS...]
//
// "On screen" is: a window directly below the root was mapped (MapNotify, seen through
// SubstructureNotifyMask on the root) and, after that, something was drawn inside its
// rectangle (a Damage event of the root, which reports drawing in every window). The
// toolkit paints a frame off screen and copies it in one go, so the first drawing after
// the map is the window's first complete paint.
//
// Prints the milliseconds from just before the program is started to that drawing, then
// kills the program and adds the processor time (user and system, all its threads) it had
// used by then: "ELAPSED CPU". The processor time varies less than the elapsed time on a
// busy machine. Exit status 0 when it was seen, 1 when the program ended or the limit
// (default 20 s) passed first, 2 on a usage or display error. --trace prints each event
// with its time to standard error.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  bool trace = false;
  double limitSeconds = 20;
  std::vector<char*> command;  // null-terminated
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument == "--trace") {
      options.trace = true;
    } else if (argument == "--limit" && i + 1 < argc) {
      options.limitSeconds = std::atof(argv[++i]);
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) options.command.push_back(argv[i]);
  if (options.command.empty() || options.limitSeconds <= 0) return false;
  options.command.push_back(nullptr);
  return true;
}

// Windows of other clients may vanish between an event and a request about them.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program with its output on /dev/null; -1 when it could not be started.
pid_t Start(const Options& options) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  execvp(options.command[0], options.command.data());
  _exit(127);
}

double Milliseconds(const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; }

// Kills the program; returns the processor time it used, in milliseconds.
double Stop(pid_t pid) {
  kill(pid, SIGKILL);
  rusage usage{};
  if (wait4(pid, nullptr, 0, &usage) != pid) return 0;
  return Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
}

bool Intersects(const XRectangle& area, const XWindowAttributes& window) {
  return area.x < window.x + window.width && window.x < area.x + area.width &&
         area.y < window.y + window.height && window.y < area.y + area.height;
}

class Watch {
 public:
  Watch(Display* display, int damageEvent, const Options& options, Clock::time_point start)
      : display_(display), damageEvent_(damageEvent), options_(options), start_(start) {}

  // True once a mapped window of the program was drawn.
  bool Handle(const XEvent& event) {
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_, event.xmap.window, &attributes) &&
          attributes.c_class == InputOutput) {
        mapped_.push_back({event.xmap.window, attributes});
        Trace("map", event.xmap.window, attributes.width, attributes.height);
      }
      return false;
    }
    if (event.type != damageEvent_ + XDamageNotify) return false;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    for (const MappedWindow& window : mapped_) {
      if (Intersects(damage.area, window.attributes)) {
        Trace("paint", window.id, damage.area.width, damage.area.height);
        return true;
      }
    }
    Trace("other drawing", damage.drawable, damage.area.width, damage.area.height);
    return false;
  }

 private:
  void Trace(const char* what, Window window, int width, int height) const {
    if (!options_.trace) return;
    std::fprintf(stderr, "%9.2f ms  %s 0x%lx %dx%d\n", MillisecondsSince(start_), what, window,
                 width, height);
  }

  Display* display_;
  int damageEvent_;
  const Options& options_;
  Clock::time_point start_;
  struct MappedWindow {
    Window id;
    XWindowAttributes attributes;
  };
  std::vector<MappedWindow> mapped_;
};

enum class Wait { Event, Ended, TimedOut };

// Waits for the next X event while the program runs, until the deadline.
Wait NextEvent(Display* display, pid_t pid, Clock::time_point deadline, XEvent& event) {
  while (XPending(display) == 0) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return Wait::Ended;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Wait::TimedOut;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
  XNextEvent(display, &event);
  return Wait::Event;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--trace] [--limit SECONDS] -- PROGRAM [ARGUMENTS...]\n",
                 argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  int damageEvent = 0;
  int damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "the display has no DAMAGE extension\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XDamageCreate(display, root, XDamageReportRawRectangles);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t pid = Start(options);
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  const auto limit = std::chrono::duration<double>(options.limitSeconds);
  const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(limit);
  Watch watch(display, damageEvent, options, start);
  XEvent event;
  Wait wait;
  while ((wait = NextEvent(display, pid, deadline, event)) == Wait::Event) {
    if (watch.Handle(event)) {
      const double elapsed = MillisecondsSince(start);
      const double processor = Stop(pid);
      std::printf("%.1f %.1f\n", elapsed, processor);
      return 0;
    }
  }
  if (wait == Wait::Ended) {
    std::fprintf(stderr, "the program ended before its window was painted\n");
    return 1;
  }
  Stop(pid);
  std::fprintf(stderr, "no window painted within %.1f s\n", options.limitSeconds);
  return 1;
}
