// A small program that logs the way the launcher does: copied into a folder with or
// without libLogger.so beside it, it shows what the program does in either case.
#include <cstdio>
#include <string>

#include "app/Log.h"
#include "platform/codepage.h"

int main(int argc, char** argv) {
  platform::InitProcessLocale();
  const std::string message = argc > 1 ? argv[1] : "probe";
  ZLOG("Probe::Main", "ProjectBase", 4, message);
  std::printf("logger %s\n", LoggerLoader::Instance().GetLogger() != nullptr ? "present" : "absent");
  return 0;
}
