// The operating system's caption, asked from the management service the way the
// request document needs it: UTF-8, or "n/a" when it cannot be had.
#include <memory>
#include <optional>
#include <string>

#include "app/Log.h"
#include "platform/com.h"
#include "system/CPLSystem.h"
#include "system/strutils.h"

namespace CPL {
namespace {

namespace com = platform::com;

// Joins the calling thread to a single-threaded apartment and connects to the
// management namespace. Whatever was obtained before a failure stays in the outputs
// for the caller to release; apartmentResult tells the caller whether to uninitialise.
bool ConnectCOM(std::unique_ptr<com::Locator>& locator, std::unique_ptr<com::Services>& services,
                com::HResult& apartmentResult) {
  apartmentResult = com::InitializeThread(com::Apartment::SingleThreaded);
  if (com::Failed(apartmentResult)) {
    ZLOG("ConnectCOM", "CPL", 4, "CoInitializeEx failed");
    return false;
  }
  if (apartmentResult == com::kFalse) {
    // Already initialised by its owner: undo our extra count at once.
    com::UninitializeThread();
  } else {
    const com::HResult security = com::InitializeProcessSecurity();
    if (com::Failed(security) && security != com::kTooLate) {
      ZLOG("ConnectCOM", "CPL", 4, "CoInitializeSecurity failed");
      return false;
    }
  }
  if (com::Failed(com::CreateLocator(locator))) {
    ZLOG("ConnectCOM", "CPL", 4, "CoCreateInstance failed");
    return false;
  }
  if (com::Failed(locator->ConnectServer(L"ROOT\\CIMV2", services))) {
    ZLOG("ConnectCOM", "CPL", 4, "ConnectServer failed");
    return false;
  }
  if (com::Failed(services->SetProxyBlanket())) {
    ZLOG("ConnectCOM", "CPL", 4, "CoSetProxyBlanket failed");
    return false;
  }
  return true;
}

// Reads "Caption" of every object the query returns; the last non-empty one wins.
void ReadCaptions(com::ObjectEnumerator& enumerator, std::string& result) {
  std::unique_ptr<com::ClassObject> object;
  while (enumerator.Next(object)) {
    std::optional<std::wstring> caption;
    if (!com::Failed(object->Get(L"Caption", caption)) && caption && !caption->empty()) {
      std::string utf8 = strutils::WideToUTF8(*caption);
      if (!utf8.empty()) result = std::move(utf8);  // the request needs a non-empty text
    }
    object.reset();
  }
}

}  // namespace

std::string CPLSystem::GetCurrentOS() {
  std::string result = "n/a";
  std::unique_ptr<com::Locator> locator;
  std::unique_ptr<com::Services> services;
  com::HResult apartmentResult = com::kChangedMode;
  if (ConnectCOM(locator, services, apartmentResult)) {
    std::unique_ptr<com::ObjectEnumerator> enumerator;
    if (com::Failed(services->ExecQuery(L"WQL", L"SELECT * FROM Win32_OperatingSystem",
                                        enumerator))) {
      ZLOG("CPL::CPLSystem::GetCurrentOS", "CPL", 4, "IWbemServices failed");
    } else {
      ReadCaptions(*enumerator, result);
    }
  }
  // Release order: services, then locator, then the apartment this call opened.
  services.reset();
  locator.reset();
  if (apartmentResult == com::kOk) com::UninitializeThread();
  return result;
}

}  // namespace CPL
