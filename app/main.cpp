// The launcher's entry point. The application object arrives with the application
// itself; until then the program only prepares the process and exits.
#include "platform/codepage.h"

int main() {
  platform::InitProcessLocale();
  return 0;
}
