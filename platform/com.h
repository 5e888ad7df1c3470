// Component apartments and the management "locator" (the stand-in for CoInitializeEx,
// CoInitializeSecurity, the WBEM locator and its operating-system query).
//
// Each thread has an apartment state of its own: the first initialisation picks the
// apartment kind and answers kOk, a repeated one of the same kind answers kFalse and
// must be balanced like the first, one of the other kind is refused with kChangedMode.
// Process security can be set once; later calls get kTooLate.
//
// The locator serves one namespace, "ROOT\CIMV2", and in it one query,
// "SELECT * FROM Win32_OperatingSystem", whose one object has the property "Caption":
// PRETTY_NAME of os-release ($ZENTRIVO_OS_RELEASE, else /etc/os-release, else
// /usr/lib/os-release; "Linux" when the file names none). Without a readable file the
// connection to the namespace fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::com {

using HResult = std::int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kChangedMode = static_cast<HResult>(0x80010106u);
inline constexpr HResult kTooLate = static_cast<HResult>(0x80010119u);
inline constexpr HResult kInvalidArgument = static_cast<HResult>(0x80070057u);
inline constexpr HResult kNotInitialized = static_cast<HResult>(0x800401F0u);
inline constexpr HResult kInvalidNamespace = static_cast<HResult>(0x8004100Eu);
inline constexpr HResult kInvalidQuery = static_cast<HResult>(0x80041017u);
inline constexpr HResult kInvalidQueryLanguage = static_cast<HResult>(0x80041018u);
inline constexpr HResult kNotFound = static_cast<HResult>(0x80041002u);

inline bool Failed(HResult result) { return result < 0; }

enum class Apartment { None, SingleThreaded, MultiThreaded };

// CoInitializeEx / CoUninitialize for the calling thread.
HResult InitializeThread(Apartment apartment);
void UninitializeThread();

// The calling thread's apartment and how many initialisations are still to be undone.
Apartment CurrentApartment();
int InitializationCount();

// CoInitializeSecurity with the defaults (no descriptor, default authentication,
// impersonation); the thread must be initialised.
HResult InitializeProcessSecurity();

// The objects below keep what each system needs in a private part: the live interface
// where there is one, plain values where there is none. Each is released by its owner,
// before the apartment it was made in is left.

// One object of a query result.
class ClassObject {
 public:
  struct Impl;
  explicit ClassObject(std::unique_ptr<Impl> impl);
  ~ClassObject();
  ClassObject(const ClassObject&) = delete;
  ClassObject& operator=(const ClassObject&) = delete;
  // kNotFound for an unknown property; a null value leaves value empty.
  HResult Get(const std::wstring& name, std::optional<std::wstring>& value) const;

 private:
  std::unique_ptr<Impl> impl_;
};

// A forward-only walk over the objects of a query.
class ObjectEnumerator {
 public:
  struct Impl;
  explicit ObjectEnumerator(std::unique_ptr<Impl> impl);
  ~ObjectEnumerator();
  ObjectEnumerator(const ObjectEnumerator&) = delete;
  ObjectEnumerator& operator=(const ObjectEnumerator&) = delete;
  // Hands out the next object; false when there is none left.
  bool Next(std::unique_ptr<ClassObject>& object);

 private:
  std::unique_ptr<Impl> impl_;
};

// A connection to one namespace.
class Services {
 public:
  struct Impl;
  explicit Services(std::unique_ptr<Impl> impl);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
  // CoSetProxyBlanket with the caller's identity.
  HResult SetProxyBlanket();
  HResult ExecQuery(const std::wstring& language, const std::wstring& query,
                    std::unique_ptr<ObjectEnumerator>& enumerator);

 private:
  std::unique_ptr<Impl> impl_;
};

class Locator {
 public:
  struct Impl;
  explicit Locator(std::unique_ptr<Impl> impl);
  ~Locator();
  Locator(const Locator&) = delete;
  Locator& operator=(const Locator&) = delete;
  HResult ConnectServer(const std::wstring& nameSpace, std::unique_ptr<Services>& services);

 private:
  std::unique_ptr<Impl> impl_;
};

// CoCreateInstance of the locator; the thread must be initialised.
HResult CreateLocator(std::unique_ptr<Locator>& locator);

}  // namespace platform::com
