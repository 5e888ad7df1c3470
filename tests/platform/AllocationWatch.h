// The largest single request made through operator new while a watch is on. A test
// program that links AllocationWatch.cpp gets a replaced global operator new; it passes
// every request on to malloc, so it works the same under AddressSanitizer.
#pragma once

#include <cstddef>

namespace allocationwatch {

// Watches the requests of the calling code for its lifetime (one watch at a time).
// A request above refuseAbove is recorded and refused with std::bad_alloc instead of
// being served, so a damaged size never gets to touch gigabytes of memory.
class Watch {
 public:
  explicit Watch(std::size_t refuseAbove);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // The largest request seen so far, refused ones included.
  std::size_t Largest() const;
};

}  // namespace allocationwatch
