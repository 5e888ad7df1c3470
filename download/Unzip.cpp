#include "download/Unzip.h"

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cwctype>
#include <memory>
#include <optional>

#include "app/Log.h"
#include "platform/file_write.h"

namespace {

constexpr const char* kFunction = "Unzip::ExtractZipFiles";
constexpr const char* kTag = "FileDownloader";
constexpr std::size_t kCopySize = 256 * 1024;

// The entry's name with "/" between its folders; writers for Windows may use "\".
std::wstring EntryName(const wxZipEntry& entry) {
  std::wstring name = entry.GetName(wxPATH_UNIX).ToStdWstring();
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
  }
  while (!name.empty() && name.back() == L'/' && entry.IsDir()) name.pop_back();
  return name;
}

// An absolute name, a drive or a parent-folder step would lead out of the destination.
bool StaysInside(const std::wstring& name) {
  if (!name.empty() && name.front() == L'/') return false;
  if (name.size() >= 2 && std::iswalpha(name[0]) && name[1] == L':') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find(L'/', start);
    if (end == std::wstring::npos) end = name.size();
    if (name.compare(start, end - start, L"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// The permission bits the archive carries, when it was made where they mean something.
std::optional<std::uint32_t> PermissionBits(const wxZipEntry& entry) {
  if (!entry.IsMadeByUnix()) return std::nullopt;
  return static_cast<std::uint32_t>(entry.GetMode());
}

void CopyContent(wxZipInputStream& zip, platform::WritableFile& file) {
  std::unique_ptr<char[]> buffer(new char[kCopySize]);
  while (!zip.Eof()) {
    zip.Read(buffer.get(), kCopySize);
    const std::size_t count = zip.LastRead();
    if (count == 0 || file.Write(buffer.get(), count) != 0) break;
  }
}

std::wstring ParentOf(const std::wstring& path) {
  return path.substr(0, path.rfind(L'/'));
}

}  // namespace

bool Unzip::ExtractZipFiles(const std::wstring& archivePath, const std::wstring& destination,
                            std::vector<std::wstring>& extractedFiles) {
  const wxLogNull quiet;  // the library's own complaints would reach the user as dialogs
  wxFileInputStream archive{wxString(archivePath)};
  if (!archive.IsOk()) {
    ZLOG(kFunction, kTag, 4, "Can not open file");
    return false;
  }
  wxZipInputStream zip(archive, wxConvLocal);
  bool result = false;
  for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry;
       entry.reset(zip.GetNextEntry())) {
    result = true;
    const std::wstring name = EntryName(*entry);
    const std::wstring path = destination + L"/" + name;
    if (!StaysInside(name)) {
      ZLOG(kFunction, kTag, 4, "Can not read zip entry :", name);
      result = false;
      break;
    }
    if (entry->IsDir()) {
      platform::CreateFolders(path, PermissionBits(*entry));
      continue;
    }
    if (!zip.OpenEntry(*entry)) {
      ZLOG(kFunction, kTag, 4, "Can not read zip entry :", name);
      result = false;
      break;
    }
    // Most writers leave out folder entries: the folders on the way are made here, all
    // of them inside the destination.
    platform::CreateFolders(ParentOf(path), std::nullopt);
    platform::WritableFile file;
    if (file.Create(path) != 0) {
      ZLOG(kFunction, kTag, 4, "Can not create file :", path);
      result = false;
      break;
    }
    CopyContent(zip, file);
    if (const std::optional<std::uint32_t> mode = PermissionBits(*entry)) file.ApplyMode(*mode);
    extractedFiles.push_back(path);
    file.Close();
  }
  return result;
}
