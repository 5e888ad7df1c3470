/*
 * Opens a path the way a desktop shell would: a regular file this process may execute is started
 * directly with the split parameters, and anything else that exists is handed to xdg-open. Both
 * starts go through StartDetached, which fills posix_spawn descriptions through SpawnSetup and
 * passes the started child to ReapChildLater. Failures come back as the kShell codes: stat errors
 * are sorted by MissingPathError and spawn errno values by SpawnError.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/linux/child_reaper.h"

extern char** environ;

namespace platform {
namespace {

// A missing file is "file not found" when its folder exists, else "path not found".
int MissingPathError(const std::string& path, int error) {
  // Access errors are decided before the folder test, and any error other than ENOENT counts as a
  // bad path without looking at the folder.
  if (error == EACCES || error == EPERM) return kShellAccessDenied;
  if (error != ENOENT) return kShellPathNotFound;
  const std::size_t slash = path.rfind('/');
  // The folder is everything before the last slash: "/a/b" gives "/a", "/b" gives "/" (a slash at
  // 0 keeps one character), and a bare "b" is looked up in the current folder ".".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? kShellFileNotFound
                                                                    : kShellPathNotFound;
}

// Maps a posix_spawn errno value to a shell code; ENOMEM and EAGAIN both read as out of memory,
// and any value not listed reads as access denied.
int SpawnError(int error) {
  switch (error) {
    case ENOENT:
      return kShellFileNotFound;
    case ENOTDIR:
      return kShellPathNotFound;
    case EACCES:
    case EPERM:
      return kShellAccessDenied;
    case ENOEXEC:
      return kShellBadFormat;
    case ENOMEM:
    case EAGAIN:
      return kShellOutOfMemory;
    default:
      return kShellAccessDenied;
  }
}

// Owns the spawn descriptions for one start.
class SpawnSetup {
 public:
  // Both descriptions live as long as the object and are destroyed in reverse order of their
  // set-up.
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // A session of its own, default signal handling, no inherited mask, the standard
  // streams on /dev/null and no other descriptor of ours.
  bool Prepare() {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The chain stops at the first nonzero answer, so Prepare is false if any description could
    // not be recorded; descriptor 2 is duplicated from 1 only after 1 has been opened on
    // /dev/null.
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSIGDEF) == 0 &&
           posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&actions_, 1, 2) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
  }

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// 0 or an errno value.
int StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                  bool searchPath) {
  SpawnSetup setup;
  // A failed Prepare is reported as ENOMEM, which SpawnError turns into kShellOutOfMemory.
  if (!setup.Prepare()) return ENOMEM;
  std::vector<char*> argv;
  // The pointers point into the caller's strings, which outlive the spawn call; the null entry
  // ends the list as exec requires.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH for the name, while posix_spawn takes the program as a path; either
  // way the child gets this process's environment.
  const int error = searchPath ? posix_spawnp(&pid, program.c_str(), setup.Actions(),
                                              setup.Attributes(), argv.data(), environ)
                               : posix_spawn(&pid, program.c_str(), setup.Actions(),
                                             setup.Attributes(), argv.data(), environ);
  if (error != 0) return error;
  // The child runs on its own; the reaper collects its exit status so that it does not linger as a
  // zombie.
  ReapChildLater(pid);
  return 0;
}

}  // namespace

int ShellOpen(const std::wstring& path, const std::wstring& parameters, int /*showCommand*/) {
  // An empty converted path is reported as file not found before any stat.
  const std::string file = WideToAnsi(path);
  if (file.empty()) return kShellFileNotFound;
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return MissingPathError(file, errno);

  // Only a regular file with execute permission is started directly, its own path as argv[0]
  // followed by the parameters split as a command line; a folder or a non-executable file goes to
  // xdg-open.
  if (S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0) {
    std::vector<std::string> arguments{file};
    for (const std::wstring& argument : SplitCommandLine(parameters)) {
      arguments.push_back(WideToAnsi(argument));
    }
    // No PATH search here: file is already the path that stat found.
    const int error = StartDetached(file, arguments, false);
    return error == 0 ? kShellSuccess : SpawnError(error);
  }
  // Not a program: the desktop opens it with the application the user chose.
  return StartDetached("xdg-open", {"xdg-open", file}, true) == 0 ? kShellSuccess
                                                                   : kShellNoAssociation;
}

}  // namespace platform
