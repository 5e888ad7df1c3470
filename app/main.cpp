// The launcher's entry point: the process locale first, then the toolkit with the
// application object.
#include <wx/app.h>

#include "app/Launcher.h"
#include "platform/codepage.h"

wxIMPLEMENT_APP_NO_MAIN(Launcher);

int main(int argc, char** argv) {
  platform::InitProcessLocale();
  return wxEntry(argc, argv);
}
