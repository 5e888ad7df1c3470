// Code page 437, the encoding of ZIP entry names that do not carry the UTF-8 flag (general
// purpose bit 11). Windows zip tools write names so; the system's own code page would
// misread them or fail on them.
#pragma once

#include <wx/strconv.h>

class Cp437Conv : public wxMBConv {
 public:
  // Every byte is one character; the lower half is ASCII.
  size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src,
                 size_t srcLen = wxNO_LEN) const override;
  // Characters outside the code page fail the conversion.
  size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src,
                   size_t srcLen = wxNO_LEN) const override;
  wxMBConv* Clone() const override { return new Cp437Conv; }
};
