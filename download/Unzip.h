// Unpacks a ZIP archive into a folder.
#pragma once

#include <string>
#include <vector>

class Unzip {
 public:
  // Extracts every entry of the archive, in archive order, below destination and appends
  // each extracted file's path (destination + "/" + entry name) to extractedFiles. True
  // when every entry was extracted; an archive without entries, an entry that cannot be
  // read or written, and an entry whose name leads out of destination give false.
  static bool ExtractZipFiles(const std::wstring& archivePath, const std::wstring& destination,
                              std::vector<std::wstring>& extractedFiles);
};
