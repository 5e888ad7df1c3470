// The launcher's entry point: the process locale first, then the toolkit with the
// application object, while the font configuration loads beside it.
#include <wx/app.h>

#include "app/Launcher.h"
#include "platform/codepage.h"
#include "platform/private_font.h"

wxIMPLEMENT_APP_NO_MAIN(Launcher);

int main(int argc, char** argv) {
  platform::InitProcessLocale();
  platform::PreloadFontConfiguration();
  return wxEntry(argc, argv);
}
