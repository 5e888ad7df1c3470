// Runs operations of the real process handler in the order given and prints one line
// per operation: "<operation>=<result> ms=<elapsed>". Built with the policy server address
// of the tests and run from a folder that holds the test CA, like the launcher.
//   check update communicate reset download hash unzip launch-tool launch-installer
//   progress finished cancel
//   cancel-download   runs the download as a task, asks it to stop once it has reported
//                     progress, and prints its result and how long the stop took
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/IProcessHandler.h"
#include "platform/codepage.h"
#include "tests/support/ProbeDeadline.h"

namespace {

using Clock = std::chrono::steady_clock;

struct HandlerRelease {
  void operator()(IProcessHandler* handler) const { handler->Release(); }
};

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The download as the workflow runs it: a task, polled from this thread.
std::string CancelDownload(IProcessHandler& handler) {
  handler.ResetDownloadState();
  std::future<bool> task = std::async(std::launch::async, [&handler] { return handler.DownloadInstaller(); });
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
  while (handler.GetDownloadProgress() == 0 && !handler.IsDownloadFinished() && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const int progressAtCancel = handler.GetDownloadProgress();
  const Clock::time_point cancelled = Clock::now();
  handler.CancelDownload();
  const bool result = task.get();
  return std::to_string(result) + " at=" + std::to_string(progressAtCancel) +
         " stop_ms=" + std::to_string(MillisecondsSince(cancelled));
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitProcessLocale();
  testsupport::EndProgramAfter(120);
  std::unique_ptr<IProcessHandler, HandlerRelease> handler(CreateProcessHandler());
  handler->Initialize();
  IProcessHandler& h = *handler;
  const std::map<std::string, std::function<std::string()>> operations = {
      {"check", [&h] { return std::to_string(h.CheckInstallation()); }},
      {"update", [&h] { return std::to_string(h.IsUpdateAvailable()); }},
      {"communicate", [&h] { return std::to_string(h.Communicate()); }},
      {"reset", [&h] { h.ResetDownloadState(); return std::string("done"); }},
      {"download", [&h] { return std::to_string(h.DownloadInstaller()); }},
      {"hash", [&h] { return std::to_string(h.CheckHash()); }},
      {"unzip", [&h] { return std::to_string(h.UnzipInstaller()); }},
      {"launch-tool", [&h] { return std::to_string(h.LaunchZentrivo()); }},
      {"launch-installer", [&h] { return std::to_string(h.LaunchInstaller()); }},
      {"progress", [&h] { return std::to_string(h.GetDownloadProgress()); }},
      {"finished", [&h] { return std::to_string(h.IsDownloadFinished()); }},
      {"cancel", [&h] { h.CancelDownload(); return std::string("done"); }},
      {"cancel-download", [&h] { return CancelDownload(h); }},
  };
  for (int i = 1; i < argc; ++i) {
    const auto operation = operations.find(argv[i]);
    if (operation == operations.end()) {
      std::cerr << "unknown operation: " << argv[i] << "\n";
      return 2;
    }
    const Clock::time_point start = Clock::now();
    const std::string result = operation->second();
    std::cout << argv[i] << "=" << result << " ms=" << MillisecondsSince(start) << std::endl;
  }
  return 0;
}
