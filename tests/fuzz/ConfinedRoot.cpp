#include "tests/fuzz/ConfinedRoot.h"

#include <sanitizer/common_interface_defs.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fuzzsupport {
namespace {

namespace fs = std::filesystem;

bool Fail(const std::string& step) {
  std::fprintf(stderr, "confined root: %s failed: %s\n", step.c_str(), std::strerror(errno));
  return false;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return !out.fail() || Fail("writing " + path);
}

// Root gets a mount namespace of its own at once; anyone else becomes root of a user
// namespace first, mapped to itself.
bool EnterNamespace() {
  if (geteuid() == 0) return unshare(CLONE_NEWNS) == 0 || Fail("unshare");
  const std::string uid = std::to_string(geteuid());
  const std::string gid = std::to_string(getegid());
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return Fail("unshare of a user namespace");
  return WriteText("/proc/self/setgroups", "deny") && WriteText("/proc/self/uid_map", "0 " + uid + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + gid + " 1");
}

// The folder part of a findings prefix such as "out/crash-" ("." without a folder).
std::string PrefixFolder(const std::string& prefix) {
  const std::size_t slash = prefix.rfind('/');
  return slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
}

// What libFuzzer reads and writes after start-up: corpus folders, single inputs and the
// folder of the findings prefix.
std::vector<fs::path> FuzzerPaths(int argc, char** argv) {
  const std::string artifactFlag = "-artifact_prefix=";
  const std::string exactFlag = "-exact_artifact_path=";
  std::vector<fs::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::string path;
    if (argument.rfind(artifactFlag, 0) == 0) {
      path = PrefixFolder(argument.substr(artifactFlag.size()));
    } else if (argument.rfind(exactFlag, 0) == 0) {
      path = PrefixFolder(argument.substr(exactFlag.size()));
    } else if (!argument.empty() && argument[0] != '-') {
      path = argument;
    }
    std::error_code error;
    const fs::path real = path.empty() ? fs::path() : fs::canonical(path, error);
    if (!real.empty() && !error) paths.push_back(real);
  }
  return paths;
}

// source appears at the same absolute path below root.
bool Bind(const fs::path& source, const fs::path& root) {
  const fs::path target = root / source.relative_path();
  std::error_code error;
  if (fs::is_directory(source)) {
    fs::create_directories(target, error);
  } else {
    fs::create_directories(target.parent_path(), error);
    std::ofstream(target).close();
  }
  return mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 ||
         Fail("binding " + source.string());
}

// A report after the move still names functions: the symbolizer is started now, outside,
// and keeps running.
void StartSymbolizer() {
  char text[256];
  __sanitizer_symbolize_pc(reinterpret_cast<void*>(&StartSymbolizer), "%F", text, sizeof text);
}

}  // namespace

bool EnterConfinedRoot(int argc, char** argv, const std::string& mountPoint) {
  StartSymbolizer();
  const fs::path root = fs::canonical(mountPoint);
  const fs::path workingFolder = fs::current_path();
  const std::vector<fs::path> fuzzerPaths = FuzzerPaths(argc, argv);
  if (!EnterNamespace()) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Fail("making mounts private");
  if (mount("tmpfs", root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256m,mode=0755") != 0) {
    return Fail("mounting the tmpfs");
  }
  if (!Bind("/proc", root)) return false;
  for (const fs::path& path : fuzzerPaths) {
    if (!Bind(path, root)) return false;
  }
  std::error_code error;
  fs::create_directories(root / workingFolder.relative_path(), error);
  if (chroot(root.c_str()) != 0) return Fail("chroot");
  if (chdir(workingFolder.c_str()) != 0) return Fail("changing to the working folder");
  return true;
}

}  // namespace fuzzsupport
