// COM apartments and the operating system's caption through WMI. The apartment calls are
// the real ones; the locator connects, sets the proxy blanket and runs the one query the
// interface offers when it connects, and hands the caption on in the services object, so
// that every COM interface is released before the call returns.
#include "platform/com.h"

#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <utility>

namespace platform::com {
namespace {

constexpr wchar_t kNamespace[] = L"ROOT\\CIMV2";
constexpr wchar_t kLanguage[] = L"WQL";
constexpr wchar_t kOperatingSystemQuery[] = L"SELECT * FROM Win32_OperatingSystem";

thread_local Apartment apartment = Apartment::None;
thread_local int initializations = 0;

// Owns one reference of a COM interface.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  Interface** out() { return &pointer_; }
  void** outVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

HResult CreateWbemLocator(ComRef<IWbemLocator>& locator) {
  return CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                          locator.outVoid());
}

// The caption of the last object that has one; nullopt when none has.
std::optional<std::wstring> ReadCaption(IEnumWbemClassObject& objects) {
  std::optional<std::wstring> caption;
  for (;;) {
    ComRef<IWbemClassObject> object;
    ULONG returned = 0;
    if (objects.Next(static_cast<LONG>(WBEM_INFINITE), 1, object.out(), &returned) != WBEM_S_NO_ERROR || returned == 0) break;
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(object->Get(L"Caption", 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
        value.bstrVal != nullptr) {
      caption = std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
    }
    VariantClear(&value);
  }
  return caption;
}

HResult QueryCaption(IWbemServices& services, std::optional<std::wstring>& caption) {
  const Bstr language(kLanguage);
  const Bstr query(kOperatingSystemQuery);
  if (language.get() == nullptr || query.get() == nullptr) return E_OUTOFMEMORY;
  ComRef<IEnumWbemClassObject> objects;
  const HResult result = services.ExecQuery(
      language.get(), query.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
      objects.out());
  if (FAILED(result)) return result;
  caption = ReadCaption(*objects.get());
  return kOk;
}

}  // namespace

HResult InitializeThread(Apartment kind) {
  if (kind == Apartment::None) return kInvalidArgument;
  const DWORD model = kind == Apartment::SingleThreaded ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  const HResult result = CoInitializeEx(nullptr, model);
  if (FAILED(result)) return result;
  apartment = kind;
  ++initializations;
  return result;
}

void UninitializeThread() {
  if (initializations == 0) return;
  CoUninitialize();
  if (--initializations == 0) apartment = Apartment::None;
}

Apartment CurrentApartment() { return apartment; }

int InitializationCount() { return initializations; }

HResult InitializeProcessSecurity() {
  return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
}

// Set on the real services interface while connecting.
HResult Services::SetProxyBlanket() { return kOk; }

HResult Services::ExecQuery(const std::wstring& language, const std::wstring& query,
                            std::unique_ptr<ObjectEnumerator>& enumerator) {
  if (language != kLanguage) return kInvalidQueryLanguage;
  if (query != kOperatingSystemQuery) return kInvalidQuery;
  auto object = std::make_unique<ClassObject>(
      std::map<std::wstring, std::optional<std::wstring>>{{L"Caption", caption_}});
  enumerator = std::make_unique<ObjectEnumerator>(std::move(object));
  return kOk;
}

HResult Locator::ConnectServer(const std::wstring& nameSpace, std::unique_ptr<Services>& services) {
  if (nameSpace != kNamespace) return kInvalidNamespace;
  ComRef<IWbemLocator> locator;
  HResult result = CreateWbemLocator(locator);
  if (FAILED(result)) return result;
  const Bstr path(nameSpace.c_str());
  if (path.get() == nullptr) return E_OUTOFMEMORY;
  ComRef<IWbemServices> connection;
  result = locator->ConnectServer(path.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                  connection.out());
  if (FAILED(result)) return result;
  result = CoSetProxyBlanket(connection.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                             RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  if (FAILED(result)) return result;
  std::optional<std::wstring> caption;
  result = QueryCaption(*connection.get(), caption);
  if (FAILED(result)) return result;
  services = std::make_unique<Services>(std::move(caption));
  return kOk;
}

HResult CreateLocator(std::unique_ptr<Locator>& locator) {
  // Proves the locator can be created on this thread (CO_E_NOTINITIALIZED otherwise).
  ComRef<IWbemLocator> probe;
  const HResult result = CreateWbemLocator(probe);
  if (FAILED(result)) return result;
  locator = std::make_unique<Locator>();
  return kOk;
}

}  // namespace platform::com
