// The strip at the top of the main window: logo, close button, and the surface by which
// the user drags the frameless window.
#pragma once

#include <wx/window.h>

class wxButton;

class MainDlgHeader : public wxWindow {
 public:
  explicit MainDlgHeader(wxWindow* parent);
  ~MainDlgHeader() override;

  // Disabled from construction until the installation check has finished.
  wxButton* GetCloseButton() const { return closeButton; }

  // What a click on the close button does, for Escape; nothing while it is disabled.
  void ClickCloseButton();

 protected:
  // No preferred width, 20 pixels high: the real size comes from the creation size and
  // the sizer.
  wxSize DoGetBestClientSize() const override;

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnCloseButton(wxCommandEvent& event);
  void StopDragging();
  bool IsOnControl(const wxPoint& position) const;
  wxWindow* _MainWindow() const { return GetParent(); }

  wxButton* closeButton = nullptr;
  wxPoint dragStartMouse;   // screen coordinates
  wxPoint dragStartWindow;  // screen coordinates
  bool dragging = false;
};
