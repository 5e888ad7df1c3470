// COM apartments and the operating system's caption through WMI: each object of the
// interface holds its live COM interface and releases it with itself, so every step
// (connect, proxy blanket, query, property) answers with its own result.
#include "platform/com.h"

#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform::com {
namespace {

// Per-thread state: the apartment kind, and how many successful initializations this thread still
// has to balance.
thread_local Apartment apartment = Apartment::None;
// Each successful CoInitializeEx, including a repeated one that returns S_FALSE, needs its own
// CoUninitialize.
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
  // Gives a creating call the slot to store its new reference into. Here it is only used on
  // freshly made, empty objects.
  Interface** out() { return &pointer_; }
  void** outVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

class Bstr {
 public:
  // SysAllocString gives null when it cannot allocate; the callers check get() and report
  // E_OUTOFMEMORY.
  explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// Clears the value it holds whatever type it took.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &value_; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};

}  // namespace

// Each Impl holds the single reference that its public object releases when it is destroyed.
struct ClassObject::Impl {
  ComRef<IWbemClassObject> object;
};
struct ObjectEnumerator::Impl {
  ComRef<IEnumWbemClassObject> objects;
};
struct Services::Impl {
  ComRef<IWbemServices> services;
};
struct Locator::Impl {
  ComRef<IWbemLocator> locator;
};

ClassObject::ClassObject(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ClassObject::~ClassObject() = default;
ObjectEnumerator::ObjectEnumerator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ObjectEnumerator::~ObjectEnumerator() = default;
Services::Services(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Services::~Services() = default;
Locator::Locator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Locator::~Locator() = default;

HResult InitializeThread(Apartment kind) {
  // None is not a model COM can enter.
  if (kind == Apartment::None) return kInvalidArgument;
  const DWORD model = kind == Apartment::SingleThreaded ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  const HResult result = CoInitializeEx(nullptr, model);
  // Only a successful call is counted. A second call with the other model fails with
  // RPC_E_CHANGED_MODE and leaves the state as it was.
  if (FAILED(result)) return result;
  apartment = kind;
  ++initializations;
  return result;
}

void UninitializeThread() {
  // A call without a matching initialization is ignored rather than passed to COM.
  if (initializations == 0) return;
  CoUninitialize();
  // The apartment reads None again only when the last initialization has been balanced. For
  // example, two inits followed by one uninit still leave the kind set.
  if (--initializations == 0) apartment = Apartment::None;
}

Apartment CurrentApartment() { return apartment; }

int InitializationCount() { return initializations; }

// Sets the process-wide authentication defaults with impersonation level. COM accepts this once
// per process, and a later call fails.
HResult InitializeProcessSecurity() {
  return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
}

// Only a non-null string property yields a value. Any other type, VT_NULL included, empties the
// optional and still returns kOk.
HResult ClassObject::Get(const std::wstring& name, std::optional<std::wstring>& value) const {
  Variant property;
  const HResult result = impl_->object->Get(name.c_str(), 0, property.get(), nullptr, nullptr);
  if (FAILED(result)) return result;
  const VARIANT& held = property.value();
  if (held.vt == VT_BSTR && held.bstrVal != nullptr) {
    value = std::wstring(held.bstrVal, SysStringLen(held.bstrVal));
  } else {
    value.reset();  // VT_NULL, or a type the callers never ask for
  }
  return kOk;
}

bool ObjectEnumerator::Next(std::unique_ptr<ClassObject>& object) {
  auto next = std::make_unique<ClassObject::Impl>();
  ULONG returned = 0;
  // WBEM_INFINITE waits without a limit for the next object, one per call.
  const HResult result =
      impl_->objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, next->object.out(), &returned);
  // The end of the results, a failure and a partial status all give false, and in each case object
  // keeps what it held.
  if (result != WBEM_S_NO_ERROR || returned == 0) return false;
  object = std::make_unique<ClassObject>(std::move(next));
  return true;
}

// Makes calls through the services proxy authenticate on every call and lets the server
// impersonate the caller.
HResult Services::SetProxyBlanket() {
  return CoSetProxyBlanket(impl_->services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                           RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

HResult Services::ExecQuery(const std::wstring& language, const std::wstring& query,
                            std::unique_ptr<ObjectEnumerator>& enumerator) {
  const Bstr languageText(language.c_str());
  const Bstr queryText(query.c_str());
  if (languageText.get() == nullptr || queryText.get() == nullptr) return E_OUTOFMEMORY;
  auto walk = std::make_unique<ObjectEnumerator::Impl>();
  const HResult result = impl_->services->ExecQuery(
      languageText.get(), queryText.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
      nullptr, walk->objects.out());
  if (FAILED(result)) return result;
  enumerator = std::make_unique<ObjectEnumerator>(std::move(walk));
  return kOk;
}

// Null user, password and authority connect as the calling thread's own identity.
HResult Locator::ConnectServer(const std::wstring& nameSpace, std::unique_ptr<Services>& services) {
  const Bstr path(nameSpace.c_str());
  if (path.get() == nullptr) return E_OUTOFMEMORY;
  auto connection = std::make_unique<Services::Impl>();
  const HResult result = impl_->locator->ConnectServer(
      path.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, connection->services.out());
  if (FAILED(result)) return result;
  services = std::make_unique<Services>(std::move(connection));
  return kOk;
}

// Creates the in-process WMI locator. COM must already be initialized on this thread, or
// CoCreateInstance fails. The out parameter is set only on success, as in ConnectServer and
// ExecQuery.
HResult CreateLocator(std::unique_ptr<Locator>& locator) {
  auto created = std::make_unique<Locator::Impl>();
  const HResult result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWbemLocator, created->locator.outVoid());
  if (FAILED(result)) return result;
  locator = std::make_unique<Locator>(std::move(created));
  return kOk;
}

}  // namespace platform::com
