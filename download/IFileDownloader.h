// The installer download and extraction, as the process handler sees them.
#pragma once

#include <string>

class IFileDownloader {
 public:
  virtual ~IFileDownloader() = default;
  // Destroys the object and frees its memory.
  virtual void Release() = 0;
  // Downloads the archive named by url into a fresh temporary folder under Downloads.
  // The file name is written first, the folder as soon as it is known. True when the
  // archive lies complete at folder + "/" + fileName.
  virtual bool ZentrivoDownload(const std::string& url, std::string& folder,
                                std::string& fileName) = 0;
  // Unpacks folder + "/" + fileName into folder and removes the archive. True when the
  // whole archive was extracted and held an installer (a file ending in ".exe"), whose
  // path is then in installerPath.
  virtual bool UnzipInstaller(const std::string& folder, const std::string& fileName,
                              std::string& installerPath) = 0;
};
