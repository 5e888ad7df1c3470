// The outcome of a request that a panel sends to the application object. The panel owns
// it (a local of its button handler), attaches its address to the request event and reads
// it back after the synchronous dispatch.
#pragma once

class ProgressPopup;

struct ActionResult {
  bool ok = false;                        // finished, or cancelled by the user
  bool showDownloadLink = false;          // the error popup offers the download page
  int code = 0;                           // a ResultCode; 0 while no failure is recorded
  ProgressPopup* progressPopup = nullptr;  // driven by the download workflow; null for Start
};
