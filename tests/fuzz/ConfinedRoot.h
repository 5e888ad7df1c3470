// A closed world for a fuzz target that writes files: a private mount namespace whose
// root (chroot) is an empty tmpfs. Inside it are only /proc, the current folder and the
// folders and files named on the fuzzer's command line (bound from outside, so corpus
// and findings still land where libFuzzer was told). Whatever the code under test
// writes, it can reach nothing else, and everything it creates can be seen.
#pragma once

#include <string>

namespace fuzzsupport {

// Moves the process into the closed world; call once from LLVMFuzzerInitialize. Needs
// root or unprivileged user namespaces. mountPoint is an existing empty folder that the
// tmpfs covers (in the private namespace only). Returns false and says why on failure.
bool EnterConfinedRoot(int argc, char** argv, const std::string& mountPoint);

}  // namespace fuzzsupport
