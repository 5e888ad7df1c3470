#include "ui/look/ButtonColours.h"

namespace {

// Built from plain values so the table does not depend on the order in which other
// constants are initialised.
const wxColour kWhite(255, 255, 255, 255);
const wxColour kDisabledText(82, 88, 103, 255);

}  // namespace

const ButtonColours ButtonColourTable[2] = {
    // Primary
    {wxColour(17, 144, 225, 255), kWhite, wxColour(63, 180, 255, 255), kWhite,
     wxColour(15, 77, 117, 255), kWhite, wxColour(48, 52, 66, 255), kDisabledText},
    // Secondary
    {wxColour(25, 56, 87, 255), kWhite, wxColour(38, 82, 126, 255), kWhite,
     wxColour(18, 42, 67, 255), kWhite, wxColour(35, 45, 62, 255), kDisabledText},
};
