/*
 * Replaces global operator new and delete; while a Watch lives, each request size raises a shared
 * maximum, and a request above the limit throws before malloc is reached.
 */
#include "tests/platform/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocationwatch {
namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> limit{0};

void Record(std::size_t size) {
  std::size_t seen = largest.load();
  // On failure compare_exchange_weak reloads seen, so this retries until largest holds at least
  // size.
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
  if (size > limit.load()) throw std::bad_alloc();
}

}  // namespace

Watch::Watch(std::size_t refuseAbove) {
  largest = 0;
  limit = refuseAbove;
  watching = true;
}

Watch::~Watch() { watching = false; }

std::size_t Watch::Largest() const { return largest.load(); }

}  // namespace allocationwatch

// The array, nothrow and sized forms of the standard library call these two.
void* operator new(std::size_t size) {
  if (allocationwatch::watching.load()) allocationwatch::Record(size);
  // Asking for one byte keeps a successful zero-byte new from returning null.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
