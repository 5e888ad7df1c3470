/*
 * Keeps the process-wide indicator behind its own mutex, separate from each indicator's lock on
 * its fields.
 */
#include "download/ProgressIndicator.h"

namespace {

std::mutex currentLock;
std::shared_ptr<ProgressIndicator> current;

}  // namespace

void ProgressIndicator::ReportProgress(std::int32_t newPercent, bool& stop) {
  std::lock_guard<std::mutex> guard(lock);
  stop = cancel;
  percent = newPercent;
  // Reaching total clears the cancel, so a stop asked at completion does not carry over.
  if (percent == total) cancel = false;
}

bool ProgressIndicator::IsCancelRequested() {
  std::lock_guard<std::mutex> guard(lock);
  return cancel;
}

std::shared_ptr<ProgressIndicator> ProgressIndicator::Acquire() {
  std::lock_guard<std::mutex> guard(currentLock);
  if (!current) current = std::make_shared<ProgressIndicator>();
  return current;
}

void ProgressIndicator::Retire() {
  std::lock_guard<std::mutex> guard(currentLock);
  current.reset();
}
