// Locations of their own for one test: ctest runs the tests of one program side by side,
// so a test that writes the log, the Downloads folder or the programs folder takes a
// fresh one of each for its lifetime.
#pragma once

#include "tests/support/TestSupport.h"

namespace testsupport {

class TestLocations {
 public:
  TestLocations()
      : log_("ZENTRIVO_LOG_FILE", folder_ / "launcher.log"),
        downloads_("XDG_DOWNLOAD_DIR", folder_ / "Downloads"),
        programs_("ZENTRIVO_PROGRAM_FILES_X86", folder_ / "ProgramFilesX86") {
    MakeFolders(folder_ / "Downloads");
  }

 private:
  TempDir folder_;
  ScopedEnv log_;
  ScopedEnv downloads_;
  ScopedEnv programs_;
};

}  // namespace testsupport
