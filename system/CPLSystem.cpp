// The shell launch of a launch request.
#include "system/CPLSystem.h"

#include "app/Log.h"
#include "platform/shell.h"

namespace CPL {

bool CPLSystem::ExecuteProcessViaShell() {
  const int result = platform::ShellOpen(path, parameters, showCommand);
  if (result > 32) return true;
  ZLOG("CPL::CPLSystem::ExecuteProcessViaShell", "CPL", 4, "Faild to Execute Process. Error: ",
       result);
  return false;
}

}  // namespace CPL
