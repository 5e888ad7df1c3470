// Counts the libraries this test program asks the dynamic linker to open: the program
// links its own dlopen, which stands in front of the C library's and passes every call on.
#pragma once

#include <string>

namespace apptest {

// How many times the process has called dlopen with exactly this file name.
int DlopenCalls(const std::string& fileName);

}  // namespace apptest
