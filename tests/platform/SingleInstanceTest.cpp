// One launcher per user: the lock in the private folder, the request that a later start
// sends the running one, a lock left by a killed holder, and the folders that must not be
// used. Holders in processes of their own are the probe (single_instance_probe).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/single_instance_folders.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootOnly.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::InstanceFolders;
using platform::SingleInstance;
using Claim = SingleInstance::Claim;
using namespace std::chrono_literals;

const char* const kName = "zentrivo-launcher";

std::string Probe() { return testsupport::BuildDir() + "/tests/single_instance_probe"; }

std::string FallbackLeaf() { return std::string(kName) + "-" + std::to_string(geteuid()); }

void MakeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) != 0 || chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot make " + path);
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A private runtime folder and a base for the fallback folder, both fresh.
class Folders {
 public:
  Folders() {
    MakeFolder(Runtime(), 0700);
    MakeFolder(Base(), 0755);
  }
  std::string Runtime() const { return root_ / "runtime"; }
  std::string Base() const { return root_ / "tmp"; }
  std::string Fallback() const { return Base() + "/" + FallbackLeaf(); }
  InstanceFolders Both() const { return {Runtime(), Base()}; }
  std::vector<std::string> Args() const { return {Probe(), kName, Runtime(), Base()}; }

 private:
  testsupport::TempDir root_;
};

// The probe holding the lock in a process of its own.
class Holder {
 public:
  explicit Holder(const Folders& folders) : probe_(folders.Args()) {}

  bool WaitFor(const std::string& line) { return probe_.WaitForLine(line, 10s).has_value(); }
  // Ends it at once: no clean-up of any kind.
  void Kill() {
    kill(probe_.Pid(), SIGKILL);
    probe_.Wait();
  }

 private:
  testsupport::ChildProcess probe_;
};

std::string RunProbe(const Folders& folders) {
  const testsupport::ProcessResult run = testsupport::RunProcess(folders.Args());
  return run.output;
}

TEST(SingleInstance, OneClaimsAndLaterStartsBringItForward) {
  Folders folders;
  std::atomic<int> requests{0};
  {
    SingleInstance first = platform::SingleInstanceIn(kName, folders.Both());
    ASSERT_EQ(first.TryClaim(), Claim::First);
    EXPECT_EQ(platform::InstanceFolder(first), folders.Runtime());
    EXPECT_TRUE(testsupport::FileExists(folders.Runtime() + "/zentrivo-launcher.lock"));
    EXPECT_FALSE(testsupport::FileExists(folders.Fallback()));
    first.Listen([&] { ++requests; });

    // A second claim in this process and one in another process both find it running,
    // and each request reaches it.
    SingleInstance second = platform::SingleInstanceIn(kName, folders.Both());
    EXPECT_EQ(second.TryClaim(), Claim::OtherRunning);
    EXPECT_TRUE(second.AskToComeForward(3s));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(RunProbe(folders), "running answered\n");
    EXPECT_EQ(requests, 2);

    // Without a listener the lock still holds, and a request goes unanswered in time.
    first.StopListening();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.AskToComeForward(300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    EXPECT_EQ(requests, 2);
  }
  // Ended normally: the lock is free and the socket gone.
  EXPECT_FALSE(testsupport::FileExists(folders.Runtime() + "/zentrivo-launcher.sock"));
  SingleInstance next = platform::SingleInstanceIn(kName, folders.Both());
  EXPECT_EQ(next.TryClaim(), Claim::First);
}

TEST(SingleInstance, KilledHolderLeavesNoBlockingLock) {
  Folders folders;
  Holder holder(folders);
  ASSERT_TRUE(holder.WaitFor("first"));
  {
    SingleInstance later = platform::SingleInstanceIn(kName, folders.Both());
    EXPECT_EQ(later.TryClaim(), Claim::OtherRunning);
    EXPECT_TRUE(later.AskToComeForward(3s));
    EXPECT_TRUE(holder.WaitFor("request"));
  }

  holder.Kill();  // no clean-up: the lock file and the socket stay behind
  ASSERT_TRUE(testsupport::FileExists(folders.Runtime() + "/zentrivo-launcher.sock"));
  SingleInstance after = platform::SingleInstanceIn(kName, folders.Both());
  ASSERT_EQ(after.TryClaim(), Claim::First);
  std::atomic<int> requests{0};
  after.Listen([&] { ++requests; });
  EXPECT_EQ(RunProbe(folders), "running answered\n");
  EXPECT_EQ(requests, 1);
}

// Which folder holds the lock. The runtime folder when it is private and ours; else the
// fallback folder, which is refused unless it is a private folder of ours.
struct FolderCase {
  const char* what;
  std::function<void(const Folders&)> prepare;
  std::function<InstanceFolders(const Folders&)> folders;
  Claim claim;
  bool inFallback;  // with First: where the lock is
};

InstanceFolders Both(const Folders& f) { return f.Both(); }
InstanceFolders NoRuntime(const Folders& f) { return {"", f.Base()}; }
void Nothing(const Folders&) {}

void CheckFolderCases(const std::vector<FolderCase>& cases) {
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Folders folders;
    const mode_t umaskBefore = umask(022);
    umask(umaskBefore);
    c.prepare(folders);
    SingleInstance instance = platform::SingleInstanceIn(kName, c.folders(folders));
    const Claim claim = instance.TryClaim();
    umask(umaskBefore);
    EXPECT_EQ(claim, c.claim);
    if (claim != Claim::First) {
      EXPECT_NE(instance.Error(), 0);
      continue;
    }
    const std::string expected = c.inFallback ? folders.Fallback() : folders.Runtime();
    EXPECT_EQ(platform::InstanceFolder(instance), expected);
    EXPECT_EQ(ModeOf(expected), 0700u);
    EXPECT_TRUE(testsupport::FileExists(expected + "/zentrivo-launcher.lock"));
  }
}

TEST(SingleInstance, TakesOnlyAPrivateFolderOfItsOwn) {
  testsupport::TempDir elsewhere;
  const std::string target = elsewhere / "private";
  MakeFolder(target, 0700);
  CheckFolderCases({
      {"private runtime folder", Nothing, Both, Claim::First, false},
      {"no runtime folder", Nothing, NoRuntime, Claim::First, true},
      {"relative runtime folder", Nothing, [](const Folders& f) { return InstanceFolders{"runtime", f.Base()}; },
       Claim::First, true},
      {"runtime folder missing", [](const Folders& f) { rmdir(f.Runtime().c_str()); }, Both, Claim::First, true},
      {"runtime folder open to others", [](const Folders& f) { chmod(f.Runtime().c_str(), 0755); }, Both,
       Claim::First, true},
      {"fallback folder found private", [](const Folders& f) { MakeFolder(f.Fallback(), 0700); }, NoRuntime,
       Claim::First, true},
      {"fallback folder made under umask 0277",
       [](const Folders&) { umask(0277); }, NoRuntime, Claim::First, true},
      {"fallback folder open to others", [](const Folders& f) { MakeFolder(f.Fallback(), 0755); }, NoRuntime,
       Claim::Unguarded, false},
      {"fallback folder a symbolic link to a private folder",
       [&](const Folders& f) { ASSERT_EQ(symlink(target.c_str(), f.Fallback().c_str()), 0); }, NoRuntime,
       Claim::Unguarded, false},
      {"fallback name a file", [](const Folders& f) { testsupport::WriteFile(f.Fallback(), "", 0600); },
       NoRuntime, Claim::Unguarded, false},
  });
  umask(022);
  // Nothing was made where the planted link leads.
  EXPECT_FALSE(testsupport::FileExists(target + "/zentrivo-launcher.lock"));
}

// A lock file that is not a plain file of ours in the folder is not used either.
TEST(SingleInstance, RefusesALockThatIsNoPlainFile) {
  testsupport::TempDir elsewhere;
  CheckFolderCases({
      {"lock name a symbolic link",
       [&](const Folders& f) {
         ASSERT_EQ(symlink((elsewhere / "lock").c_str(), (f.Runtime() + "/zentrivo-launcher.lock").c_str()), 0);
       },
       Both, Claim::Unguarded, false},
      {"lock name a folder",
       [](const Folders& f) { MakeFolder(f.Runtime() + "/zentrivo-launcher.lock", 0700); }, Both,
       Claim::Unguarded, false},
  });
  EXPECT_FALSE(testsupport::FileExists(elsewhere / "lock"));
}

TEST(SingleInstance, RefusesFoldersOfAnotherUser) {
  SKIP_UNLESS_ROOT("needs root to give a folder to another user");
  CheckFolderCases({
      {"runtime folder of another user",
       [](const Folders& f) { ASSERT_EQ(chown(f.Runtime().c_str(), 65534, 65534), 0); }, Both, Claim::First,
       true},
      {"fallback folder of another user",
       [](const Folders& f) {
         MakeFolder(f.Fallback(), 0700);
         ASSERT_EQ(chown(f.Fallback().c_str(), 65534, 65534), 0);
       },
       NoRuntime, Claim::Unguarded, false},
  });
}

// A process of another user that reaches the socket (here through a capability that
// lets it pass the folder's rights) gets no answer, and its request is dropped.
TEST(SingleInstance, IgnoresRequestsOfAnotherUser) {
  SKIP_UNLESS_ROOT("needs root to start a client as another user");
  Folders folders;
  SingleInstance first = platform::SingleInstanceIn(kName, folders.Both());
  ASSERT_EQ(first.TryClaim(), Claim::First);
  std::atomic<int> requests{0};
  first.Listen([&] { ++requests; });

  const std::string client =
      "import os, socket, sys\n"
      "os.chdir(sys.argv[1])  # a name relative to the folder: a socket path has room for 107 bytes\n"
      "s = socket.socket(socket.AF_UNIX)\n"
      "s.settimeout(3)\n"
      "s.connect('zentrivo-launcher.sock')\n"
      "try:\n"
      "    s.sendall(b'come-forward\\n')\n"
      "    print('answer:' + s.recv(16).decode().strip())\n"
      "except OSError:\n"
      "    print('answer:')  # closed on us\n";
  const testsupport::ProcessResult stranger = testsupport::RunProcess(
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=+dac_override",
       "--ambient-caps=+dac_override", "/usr/bin/python3", "-c", client, folders.Runtime()});
  EXPECT_EQ(stranger.output, "answer:\n");
  EXPECT_EQ(requests, 0);

  const testsupport::ProcessResult owner = testsupport::RunProcess({"/usr/bin/python3", "-c", client, folders.Runtime()});
  EXPECT_EQ(owner.output, "answer:ok\n");
  EXPECT_EQ(requests, 1);
}

}  // namespace
