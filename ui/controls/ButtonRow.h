// The row that holds a window's flat buttons: centred, 16 pixels apart, in a row of at
// least the given size.
#pragma once

#include <initializer_list>

class wxSize;
class wxSizer;
class wxWindow;

wxSizer* CentredButtonRow(std::initializer_list<wxWindow*> buttons, const wxSize& minSize);
