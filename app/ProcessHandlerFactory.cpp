// The launcher's process handler. Kept apart from the handler itself so that a test
// program can link a substitute factory instead.
#include "app/IProcessHandler.h"
#include "app/ProcessHandler.h"

IProcessHandler* CreateProcessHandler() { return new ProcessHandler(); }
