// Claims the one-instance lock as the launcher does and says what it found, so that the
// tests can hold the lock in a process of its own and kill it.
//   single_instance_probe NAME RUNTIME_FOLDER FALLBACK_BASE
// Prints "first" and then "request" for each request it gets, running until it is
// killed; or "running answered" / "running no-answer"; or "unguarded <errno>".
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/linux/single_instance_folders.h"

namespace {

void Say(const std::string& line) {
  const std::string text = line + "\n";
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s NAME RUNTIME_FOLDER FALLBACK_BASE\n", argv[0]);
    return 2;
  }
  platform::SingleInstance instance = platform::SingleInstanceIn(argv[1], {argv[2], argv[3]});
  switch (instance.TryClaim()) {
    case platform::SingleInstance::Claim::First:
      instance.Listen([] { Say("request"); });
      Say("first");
      for (;;) pause();
    case platform::SingleInstance::Claim::OtherRunning:
      Say(instance.AskToComeForward(std::chrono::seconds(3)) ? "running answered" : "running no-answer");
      return 0;
    case platform::SingleInstance::Claim::Unguarded:
      Say("unguarded " + std::to_string(instance.Error()));
      return 0;
  }
  return 1;
}
