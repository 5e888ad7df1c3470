// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#pragma once

#include <string>
#include <vector>

std::string Base64Encode(const std::vector<unsigned char>& bytes);

// Decoding stops silently at the first "=" or at the first character outside the
// alphabet; a trailing group of 2 or 3 characters yields 1 or 2 bytes, a single one none.
std::vector<unsigned char> Base64Decode(const std::string& text);
