// The program's own command event types: the only channel between the user interface,
// the installation-check thread and the application object. All carry a plain command
// event with id 0.
#pragma once

#include <wx/event.h>

// Requests handled by the application object; Start and Download carry an ActionResult
// as client data and are processed synchronously.
wxDECLARE_EVENT(EVT_START_ZENTRIVO, wxCommandEvent);
wxDECLARE_EVENT(EVT_DOWNLOAD_ZENTRIVO, wxCommandEvent);
wxDECLARE_EVENT(EVT_RETRY_CHECK, wxCommandEvent);

// Reports of the check thread, queued to the main window.
wxDECLARE_EVENT(EVT_SHOW_PANEL_START, wxCommandEvent);
wxDECLARE_EVENT(EVT_SHOW_PANEL_START_OR_DOWNLOAD, wxCommandEvent);
wxDECLARE_EVENT(EVT_SHOW_PANEL_DOWNLOAD, wxCommandEvent);
wxDECLARE_EVENT(EVT_CHECK_FINISHED, wxCommandEvent);
wxDECLARE_EVENT(EVT_CHECK_FAILED, wxCommandEvent);
