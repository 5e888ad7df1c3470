// The progress-and-cancel record shared by the download task (writes the percentage,
// reads the cancel request) and the process handler (reads the percentage, writes the
// cancel request). There is at most one in the process at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ProgressIndicator {
 public:
  std::mutex lock;            // guards the three fields below
  std::int32_t percent = 0;   // the last percentage the downloader reported
  std::int32_t total = 100;   // the percentage that means complete
  bool cancel = false;        // a stop request for the downloader

  // Under the lock: hands out the cancel request, stores the percentage, and clears the
  // request once the download is complete.
  void ReportProgress(std::int32_t newPercent, bool& stop);

  // Under the lock: whether a stop has been requested. Lets the downloader notice a
  // cancel while the percentage stands still.
  bool IsCancelRequested();

  // The process-wide indicator, created when none exists.
  static std::shared_ptr<ProgressIndicator> Acquire();
  // Forgets the process-wide indicator; holders of it keep their copy alive, so a reader
  // on another thread sees either the live state or none.
  static void Retire();
};

// The downloader's view of the indicator: the percentage with a stop flag it may set.
using ProgressCallback = std::function<void(std::int32_t percent, bool& stop)>;
// Asked between reports when the percentage has not grown: true means stop.
using StopCheck = std::function<bool()>;
