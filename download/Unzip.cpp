#include "download/Unzip.h"

#include <wx/log.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <memory>
#include <optional>
#include <string_view>

#include "app/Log.h"
#include "download/ArchiveStream.h"
#include "download/Cp437Conv.h"
#include "download/EntryInflater.h"
#include "platform/file_identity.h"
#include "platform/file_write.h"
#include "platform/paths.h"
#include "system/strutils.h"

namespace {

constexpr const char* kFunction = "Unzip::ExtractZipFiles";
constexpr const char* kTag = "FileDownloader";

// Names without the UTF-8 flag come in as code page 437. Zip tools on Unix write such
// names in their own encoding instead (in practice UTF-8): an entry made on Unix whose
// bytes are valid text in ours is read so, as the system's own unzip reads it. Code page
// 437 gives every byte a character of its own, so the bytes can be had back exactly.
std::wstring UnixName(const wxZipEntry& entry, const std::wstring& name) {
  if ((entry.GetFlags() & wxZIP_LANG_ENC_UTF8) != 0 || !entry.IsMadeByUnix()) return name;
  // A zero byte would end the converted text early and hide it from the name checks.
  if (name.find(L'\0') != std::wstring::npos) return name;
  const Cp437Conv cp437;
  const wxString text(name);
  const wxScopedCharBuffer bytes = text.mb_str(cp437);  // may point into text
  if (bytes.length() == 0) return name;
  const std::wstring local = strutils::MBToWide(std::string(bytes.data(), bytes.length()));
  return local.empty() ? name : local;
}

// The entry's name with the system's separator between its folders; writers for Windows
// may put "\" where the format has "/".
std::wstring EntryName(const wxZipEntry& entry) {
  std::wstring name = UnixName(entry, entry.GetName(wxPATH_UNIX).ToStdWstring());
  for (wchar_t& c : name) {
    if (c == L'\\' || c == L'/') c = platform::kPathSeparator;
  }
  while (!name.empty() && name.back() == platform::kPathSeparator && entry.IsDir()) name.pop_back();
  return name;
}

// Calls fn with each component of the name, until it answers false.
template <typename Fn>
bool AllComponents(const std::wstring& name, Fn fn) {
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto found = std::find_if(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(),
                                    platform::IsPathSeparator);
    const std::size_t end = static_cast<std::size_t>(found - name.begin());
    if (!fn(std::wstring_view(name).substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// An absolute name, a drive or a parent-folder step would lead out of the destination; a
// zero byte would end the name early for the file system, after the checks saw it whole.
bool StaysInside(const std::wstring& name) {
  if (!name.empty() && platform::IsPathSeparator(name.front())) return false;
  if (name.size() >= 2 && std::iswalpha(name[0]) && name[1] == L':') return false;
  if (name.find(L'\0') != std::wstring::npos) return false;
  return AllComponents(name, [](std::wstring_view part) { return part != L".."; });
}

// "", "." and "./." name the destination itself.
bool NamesTheDestination(const std::wstring& name) {
  return AllComponents(name, [](std::wstring_view part) { return part.empty() || part == L"."; });
}

// The name as a log line can carry it: the line would end at a zero byte.
std::wstring Shown(const std::wstring& name) {
  std::wstring shown;
  for (const wchar_t c : name) {
    if (c == L'\0') {
      shown += L"\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

// The permission bits the archive carries, when it was made where they mean something.
std::optional<std::uint32_t> PermissionBits(const wxZipEntry& entry) {
  if (!entry.IsMadeByUnix()) return std::nullopt;
  return static_cast<std::uint32_t>(entry.GetMode());
}

std::wstring ParentOf(const std::wstring& path) {
  return path.substr(0, path.rfind(platform::kPathSeparator));
}

// The entries of one open archive, unpacked one after another.
class Extraction {
 public:
  Extraction(wxZipInputStream& zip, ArchiveStream& archive, const std::wstring& destination,
             std::vector<std::wstring>& extractedFiles)
      : zip_(zip),
        archive_(archive),
        inflater_(archive),
        destination_(destination),
        extracted_(extractedFiles) {}

  // True when every entry was extracted and the archive ended cleanly after them.
  bool Run() {
    std::size_t number = 0;
    std::wstring last;
    for (std::unique_ptr<wxZipEntry> entry(zip_.GetNextEntry()); entry; entry.reset(zip_.GetNextEntry())) {
      ++number;
      last = EntryName(*entry);
      if (!_Extract(*entry, last, number)) return false;
    }
    // No further entry is either the end of the archive or damage that hides the rest.
    if (zip_.GetLastError() != wxSTREAM_EOF) {
      if (number == 0) {
        ZLOG(kFunction, kTag, 4, "Can not read zip archive");
      } else {
        ZLOG(kFunction, kTag, 4, "Can not read zip archive after entry :", Shown(last));
      }
      return false;
    }
    return number > 0;
  }

 private:
  bool _Extract(wxZipEntry& entry, const std::wstring& name, std::size_t number) {
    // A name that could not be decoded comes out empty; only a folder may stand for the
    // destination itself.
    if (name.empty() && !entry.IsDir()) {
      ZLOG(kFunction, kTag, 4, "Can not read the name of zip entry number :", number);
      return false;
    }
    const std::wstring path = destination_ + platform::kPathSeparator + name;
    // Writing over the archive would cut off the entries still to come.
    if (!StaysInside(name) || platform::IsSameFile(archive_.File(), path)) {
      ZLOG(kFunction, kTag, 4, "Can not read zip entry :", Shown(name));
      return false;
    }
    if (entry.IsDir()) {
      // The destination's own mode is not the archive's to set.
      if (!NamesTheDestination(name)) platform::CreateFolders(path, PermissionBits(entry));
      return true;
    }
    return _ExtractFile(entry, name, path);
  }

  bool _ExtractFile(wxZipEntry& entry, const std::wstring& name, const std::wstring& path) {
    if (!zip_.OpenEntry(entry)) {
      ZLOG(kFunction, kTag, 4, "Can not read zip entry :", name);
      return false;
    }
    // Opening the entry read its local header, whose own name and extra field lengths
    // decide where the data starts: the archive stands there now. Sizes and CRC come from
    // the central directory, which has them even when the local header defers them to a
    // descriptor after the data.
    const EntryInflater::Entry data{archive_.TellI(),
                                    entry.GetMethod(),
                                    (entry.GetFlags() & wxZIP_ENCRYPTED) != 0,
                                    entry.GetCompressedSize(),
                                    entry.GetSize(),
                                    entry.GetCrc()};
    // Most writers leave out folder entries: the folders on the way are made here, all
    // of them inside the destination.
    platform::CreateFolders(ParentOf(path), std::nullopt);
    platform::WritableFile file;
    if (file.Create(path, PermissionBits(entry)) != 0) {
      ZLOG(kFunction, kTag, 4, "Can not create file :", path);
      return false;
    }
    const EntryInflater::Result result = inflater_.Unpack(data, file);
    if (result.outcome == EntryInflater::Outcome::kWriteFailed) {
      file.Discard();
      ZLOG(kFunction, kTag, 4, "Can not write zip entry :", name, ", error: ", result.writeError);
      return false;
    }
    if (result.outcome == EntryInflater::Outcome::kDamaged) {
      file.Discard();
      ZLOG(kFunction, kTag, 4, "Damaged zip entry :", name);
      return false;
    }
    if (const int error = file.Close(); error != 0) {
      file.Discard();
      ZLOG(kFunction, kTag, 4, "Can not write zip entry :", name, ", error: ", error);
      return false;
    }
    // The list names each file as the folder, a slash and the entry's name.
    extracted_.push_back(destination_ + L"/" + name);
    return true;
  }

  wxZipInputStream& zip_;
  ArchiveStream& archive_;
  EntryInflater inflater_;
  const std::wstring& destination_;
  std::vector<std::wstring>& extracted_;
};

}  // namespace

bool Unzip::ExtractZipFiles(const std::wstring& archivePath, const std::wstring& destination,
                            std::vector<std::wstring>& extractedFiles) {
  const wxLogNull quiet;  // the library's own complaints would reach the user as dialogs
  ArchiveStream archive(archivePath);
  if (!archive.IsOk()) {
    ZLOG(kFunction, kTag, 4, "Can not open file");
    return false;
  }
  // Names flagged UTF-8 are read as UTF-8 by the stream itself; the others are code page
  // 437, as the ZIP format has them.
  Cp437Conv names;
  wxZipInputStream zip(archive, names);
  return Extraction(zip, archive, destination, extractedFiles).Run();
}
