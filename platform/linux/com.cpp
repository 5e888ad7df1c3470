/*
 * Imitates a small part of a COM and WMI client: per-thread initialisation counts with an
 * apartment model, a one-time process security call, and a locator that answers only the
 * ROOT\CIMV2 namespace and the one Win32_OperatingSystem query. ConnectServer reads PRETTY_NAME
 * from an os-release file and keeps it as the caption. ExecQuery then builds a single object that
 * holds that caption, and the enumerator hands it out once. Calls follow the COM order:
 * InitializeThread must run on the thread before CreateLocator or InitializeProcessSecurity, which
 * otherwise return kNotInitialized.
 */
#include "platform/com.h"

#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"

namespace platform::com {

// Nothing here is a live object: the query's one result is read when connecting.
struct ClassObject::Impl {
  // Maps a property name to its value; nullopt stands for a property that exists but has no value.
  std::map<std::wstring, std::optional<std::wstring>> properties;
};
struct ObjectEnumerator::Impl {
  // Holds the single remaining result, which is empty once Next has handed it out.
  std::unique_ptr<ClassObject> next;
};
struct Services::Impl {
  // Holds the caption that ConnectServer read, which is copied into each object ExecQuery makes.
  std::optional<std::wstring> caption;
};
struct Locator::Impl {};

ClassObject::ClassObject(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ClassObject::~ClassObject() = default;
ObjectEnumerator::ObjectEnumerator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ObjectEnumerator::~ObjectEnumerator() = default;
Services::Services(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Services::~Services() = default;
Locator::Locator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Locator::~Locator() = default;

namespace {

// Tracks one thread's state: the apartment chosen by its first call and how many initialisations
// are still unbalanced.
struct ThreadApartment {
  Apartment apartment = Apartment::None;
  int count = 0;
};

thread_local ThreadApartment currentThread;
// This flag is process-wide, so only the first InitializeProcessSecurity call on any thread
// succeeds.
std::atomic<bool> securitySet{false};

const wchar_t kNamespace[] = L"ROOT\\CIMV2";
const wchar_t kLanguage[] = L"WQL";
const wchar_t kOperatingSystemQuery[] = L"SELECT * FROM Win32_OperatingSystem";

// Compares letter by letter after towupper, so the namespace and query match in any case, for
// example L"root\\cimv2".
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

// A value as os-release writes it: bare, or in single or double quotes, where a
// backslash escapes the next character inside double quotes.
std::string UnquoteValue(const std::string& raw) {
  if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'') {
    return raw.substr(1, raw.size() - 2);
  }
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return raw;
  std::string value;
  for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
    // A backslash makes the next character literal, except just before the closing quote: "a\"b"
    // becomes a"b, while a final backslash is kept.
    if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
    value += raw[i];
  }
  return value;
}

std::vector<std::string> OsReleaseCandidates() {
  const char* redirect = std::getenv("ZENTRIVO_OS_RELEASE");
  // A non-empty ZENTRIVO_OS_RELEASE names the only file to read, with no fallback to the system
  // files.
  if (redirect != nullptr && *redirect != '\0') return {redirect};
  return {"/etc/os-release", "/usr/lib/os-release"};
}

// PRETTY_NAME of the first readable os-release file; nullopt when none can be read.
std::optional<std::string> ReadPrettyName() {
  for (const std::string& path : OsReleaseCandidates()) {
    std::ifstream file(path, std::ios::binary);
    // An unreadable file moves on to the next candidate; a readable one ends the search even if it
    // has no PRETTY_NAME line.
    if (!file) continue;
    std::string prettyName = "Linux";  // the documented default
    const std::string key = "PRETTY_NAME=";
    for (std::string line; std::getline(file, line);) {
      // Trailing CR, spaces and tabs are dropped so that CRLF endings or padding still leave a
      // closing quote at the end of the line.
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
      }
      // A later PRETTY_NAME line overrides an earlier one.
      if (line.compare(0, key.size(), key) == 0) prettyName = UnquoteValue(line.substr(key.size()));
    }
    return prettyName;
  }
  return std::nullopt;
}

std::wstring Utf8ToWide(const std::string& text) {
  // Empty input and invalid UTF-8 both give an empty caption.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The first call sizes the result, and the second fills it.
  const int needed = MultiByteToWide(CodePage::Utf8, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWide(CodePage::Utf8, text.data(), length, wide.data(), needed);
  return wide;
}

}  // namespace

HResult InitializeThread(Apartment apartment) {
  if (apartment == Apartment::None) return kInvalidArgument;
  // The first call fixes the apartment and returns kOk; a later call with the same apartment
  // counts up and returns kFalse, while a different apartment returns kChangedMode without
  // counting.
  if (currentThread.count == 0) {
    currentThread = {apartment, 1};
    return kOk;
  }
  if (currentThread.apartment != apartment) return kChangedMode;
  ++currentThread.count;
  return kFalse;
}

void UninitializeThread() {
  if (currentThread.count == 0) return;
  // Extra uninitialise calls are ignored; the last balancing call frees the thread to choose
  // another apartment.
  if (--currentThread.count == 0) currentThread.apartment = Apartment::None;
}

Apartment CurrentApartment() { return currentThread.apartment; }

int InitializationCount() { return currentThread.count; }

HResult InitializeProcessSecurity() {
  if (currentThread.count == 0) return kNotInitialized;
  // exchange sets the flag and returns its old value in one atomic step, so two racing threads get
  // one kOk and one kTooLate.
  return securitySet.exchange(true) ? kTooLate : kOk;
}

HResult ClassObject::Get(const std::wstring& name, std::optional<std::wstring>& value) const {
  const auto found = impl_->properties.find(name);
  // An unknown property returns kNotFound, while a known one without a value returns kOk with
  // nullopt.
  if (found == impl_->properties.end()) return kNotFound;
  value = found->second;
  return kOk;
}

bool ObjectEnumerator::Next(std::unique_ptr<ClassObject>& object) {
  if (!impl_->next) return false;
  object = std::move(impl_->next);
  return true;
}

// Nothing here is remote, so there is nothing to set and the call always returns kOk.
HResult Services::SetProxyBlanket() { return kOk; }

HResult Services::ExecQuery(const std::wstring& language, const std::wstring& query,
                            std::unique_ptr<ObjectEnumerator>& enumerator) {
  if (!EqualsIgnoringCase(language, kLanguage)) return kInvalidQueryLanguage;
  // The query text must match exactly apart from case; extra spaces or a WHERE clause give
  // kInvalidQuery.
  if (!EqualsIgnoringCase(query, kOperatingSystemQuery)) return kInvalidQuery;
  auto object = std::make_unique<ClassObject::Impl>();
  object->properties.emplace(L"Caption", impl_->caption);
  auto walk = std::make_unique<ObjectEnumerator::Impl>();
  // Each ExecQuery call yields a fresh enumerator holding one object.
  walk->next = std::make_unique<ClassObject>(std::move(object));
  enumerator = std::make_unique<ObjectEnumerator>(std::move(walk));
  return kOk;
}

HResult Locator::ConnectServer(const std::wstring& nameSpace,
                               std::unique_ptr<Services>& services) {
  if (!EqualsIgnoringCase(nameSpace, kNamespace)) return kInvalidNamespace;
  // os-release is read on every connection, so each Services object keeps the caption it saw then;
  // kNotFound means no candidate file could be opened.
  const std::optional<std::string> prettyName = ReadPrettyName();
  if (!prettyName) return kNotFound;
  auto connection = std::make_unique<Services::Impl>();
  connection->caption = Utf8ToWide(*prettyName);
  services = std::make_unique<Services>(std::move(connection));
  return kOk;
}

HResult CreateLocator(std::unique_ptr<Locator>& locator) {
  // A locator needs a prior InitializeThread on this same thread.
  if (currentThread.count == 0) return kNotInitialized;
  locator = std::make_unique<Locator>(std::make_unique<Locator::Impl>());
  return kOk;
}

}  // namespace platform::com
