// The Windows backend's files, registry, sockets and one-instance guard against the real
// calls (under Wine): a file written and discarded, folders made with their parents and a
// private one, the DWORD "Policy" written and read under HKEY_LOCAL_MACHINE, sockets to a
// loopback listener, and a second claim that asks the first to come forward.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/file_write.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/sockets.h"

namespace {

using namespace std::chrono_literals;

// The subject, process ID and tick count make each path unique across tests and runs; only the
// path is built here, not the folder.
std::wstring FreshFolder(const wchar_t* what) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"zentrivo-" + what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount64());
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(Win32Files, WritesReplacesAndDiscards) {
  const std::wstring folder = FreshFolder(L"files");
  // Missing parents are made as needed. The second call, on a folder that already exists and now
  // with a mode, must still succeed.
  ASSERT_TRUE(platform::CreateFolders(folder + L"\\a\\b", std::nullopt));
  EXPECT_TRUE(IsFolder(folder + L"\\a\\b"));
  EXPECT_TRUE(platform::CreateFolders(folder + L"\\a\\b", 0755u));

  const std::wstring path = folder + L"\\a\\b\\file.bin";
  platform::WritableFile file;
  ASSERT_EQ(file.Create(path), 0);
  ASSERT_EQ(file.Write("first text", 10), 0);
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(file.Create(path, 0644u), 0);  // an existing file starts empty
  ASSERT_EQ(file.Write("xy", 2), 0);
  ASSERT_EQ(file.Close(), 0);
  std::ifstream in(path.c_str(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "xy");
  in.close();

  // Discard after Create removes the file, so the attribute lookup below finds nothing.
  ASSERT_EQ(file.Create(path), 0);
  file.Discard();
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // Create does not make missing folders and returns the Windows error code. The failed Create
  // leaves no open file, so Write reports an error.
  EXPECT_EQ(file.Create(folder + L"\\missing\\file.bin"), ERROR_PATH_NOT_FOUND);
  EXPECT_NE(file.Write("x", 1), 0);

  RemoveDirectoryW((folder + L"\\a\\b").c_str());
  RemoveDirectoryW((folder + L"\\a").c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(Win32Files, APrivateFolderIsMadeOnceOnly) {
  const std::wstring folder = FreshFolder(L"private");
  // Returns 0 when it makes the folder; a second call reports ERROR_ALREADY_EXISTS instead of
  // reusing the folder.
  ASSERT_EQ(platform::CreatePrivateFolder(folder), 0);
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_EQ(platform::CreatePrivateFolder(folder), ERROR_ALREADY_EXISTS);
  // Its owner can fill it.
  platform::WritableFile file;
  ASSERT_EQ(file.Create(folder + L"\\inside"), 0);
  file.Discard();
  RemoveDirectoryW(folder.c_str());
}

bool UnderWine() {
  // ntdll under Wine exports wine_get_version, so finding that export is taken as running under
  // Wine.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(Win32Files, APrivateFolderGrantsItsUserAlone) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not keep the access list given to CreateDirectoryW";
  const std::wstring folder = FreshFolder(L"private-acl");
  ASSERT_EQ(platform::CreatePrivateFolder(folder), 0);
  // One entry, for this user, and nothing inherited from the parent.
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &acl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(acl, nullptr);
  // Exactly one entry is expected. The cast below reads it as an access-allowed entry, whose SID
  // begins at SidStart.
  EXPECT_EQ(acl->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &ace));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  unsigned char user[256];
  DWORD size = 0;
  // The 256-byte buffer holds both the TOKEN_USER struct and the SID it points to.
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
  CloseHandle(token);
  EXPECT_TRUE(EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart,
                       reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
  LocalFree(descriptor);
  RemoveDirectoryW(folder.c_str());
}

TEST(Win32Registry, ThePolicyValueIsWrittenAndReadUnderTheMachineKey) {
  const std::wstring subKey = L"SOFTWARE\\Orvanta Zentrivo Test " + std::to_wstring(GetCurrentProcessId());
  platform::RegistryKey key;
  // Opening a key that does not exist fails with ERROR_FILE_NOT_FOUND and leaves the object
  // closed.
  EXPECT_EQ(key.Open(subKey, platform::RegistryAccess::Read), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(key.IsOpen());

  // The installer makes the key; the 32-bit view, as the launcher opens it.
  HKEY made = nullptr;
  // The key is made only in the 32-bit view, so the Open with AllAccess below succeeds only if
  // RegistryKey opens that same view; the delete at the end uses the same view for the same
  // reason.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            nullptr, &made, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(made);

  ASSERT_EQ(key.Open(subKey, platform::RegistryAccess::AllAccess), 0);
  std::uint32_t value = 0;
  // A missing value reports ERROR_FILE_NOT_FOUND, the same code as a missing key.
  EXPECT_EQ(key.GetDword(L"Policy", value), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(key.SetDword(L"Policy", 3), 0);
  key.Close();
  ASSERT_EQ(key.Open(subKey, platform::RegistryAccess::Read), 0);
  ASSERT_EQ(key.GetDword(L"Policy", value), 0);
  EXPECT_EQ(value, 3u);
  EXPECT_NE(key.SetDword(L"Policy", 4), 0);  // opened for reading only
  key.Close();
  // After Close, GetDword reports ERROR_INVALID_HANDLE instead of reading.
  EXPECT_EQ(key.GetDword(L"Policy", value), ERROR_INVALID_HANDLE);

  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), KEY_WOW64_32KEY, 0);
}

// A listener on an ephemeral loopback port that echoes what it receives once.
class EchoListener {
 public:
  // The address is left with port 0, so bind takes an ephemeral port; getsockname reads it back
  // for Port.
  EchoListener() {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~EchoListener() { closesocket(listener_); }
  int Port() const { return port_; }
  // Serves a single connection: one recv of up to 64 bytes, echoed back, and then the socket is
  // closed, so the client's next receive sees end of stream.
  void EchoOnce() {
    const SOCKET client = accept(listener_, nullptr, nullptr);
    char buffer[64];
    const int n = recv(client, buffer, sizeof buffer, 0);
    if (n > 0) send(client, buffer, n, 0);
    closesocket(client);
  }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
};

TEST(Win32Sockets, ConnectSendReceiveAndTheFailures) {
  platform::SocketSession session;
  ASSERT_TRUE(session.Started());
  EchoListener listener;
  platform::HostAddress host;
  ASSERT_EQ(platform::LookupHost("localhost", host), 0);
  EXPECT_EQ(platform::DottedAddress("127.0.0.1").address, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(platform::DottedAddress("not.an.address").address, platform::kNoAddress);

  platform::Socket socket;
  ASSERT_EQ(socket.Create(), 0);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  ASSERT_EQ(socket.Connect(platform::DottedAddress("127.0.0.1"), listener.Port(), deadline), 0);
  // Runs on a thread because accept blocks. The connect above already completed through the listen
  // backlog before anything accepted it.
  std::thread echo([&listener] { listener.EchoOnce(); });
  ASSERT_EQ(socket.SendAll("hello", 5, deadline), 0);
  char buffer[16] = {};
  std::size_t received = 0;
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer, received, deadline), 0);
  EXPECT_EQ(std::string(buffer, received), "hello");
  echo.join();
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer, received, deadline), 0);
  EXPECT_EQ(received, 0u);  // the peer closed

  // A port whose listener is gone refuses at once; a silent peer lets the wait time out;
  // a deadline already past dials nothing.
  int closedPort = 0;
  {
    // Destroyed at the end of the block, which closes the listener and leaves its port with
    // nothing listening.
    EchoListener gone;
    closedPort = gone.Port();
  }
  platform::Socket refused;
  ASSERT_EQ(refused.Create(), 0);
  EXPECT_EQ(refused.Connect(platform::DottedAddress("127.0.0.1"), closedPort, deadline), WSAECONNREFUSED);

  EchoListener silent;
  platform::Socket waiting;
  ASSERT_EQ(waiting.Create(), 0);
  ASSERT_EQ(waiting.Connect(platform::DottedAddress("127.0.0.1"), silent.Port(), deadline), 0);
  const auto soon = std::chrono::steady_clock::now() + 300ms;
  // The silent listener never accepts, yet the connect succeeded through its backlog; the receive
  // gets no data and waits out the 300 ms.
  EXPECT_EQ(waiting.Receive(buffer, sizeof buffer, received, soon), platform::kSocketTimedOut);
  platform::Socket late;
  ASSERT_EQ(late.Create(), 0);
  // soon - 1s lies about 700 ms in the past.
  EXPECT_EQ(late.Connect(platform::DottedAddress("127.0.0.1"), silent.Port(), soon - 1s),
            platform::kSocketTimedOut);
}

TEST(Win32SingleInstance, TheSecondClaimAsksTheFirstToComeForward) {
  const std::string name = "zentrivo-test-" + std::to_string(GetCurrentProcessId());
  platform::SingleInstance first(name);
  // The first claim on a name wins. While it is held, another object with the same name gets
  // OtherRunning.
  ASSERT_EQ(first.TryClaim(), platform::SingleInstance::Claim::First);
  std::atomic<int> requests{0};
  first.Listen([&requests] { ++requests; });

  platform::SingleInstance second(name);
  EXPECT_EQ(second.TryClaim(), platform::SingleInstance::Claim::OtherRunning);
  // The callback has run by the time each ask returns true, so after two asks the count is exactly
  // 2.
  EXPECT_TRUE(second.AskToComeForward(5s));
  EXPECT_TRUE(second.AskToComeForward(5s));
  EXPECT_EQ(requests, 2);

  first.StopListening();
  const auto start = std::chrono::steady_clock::now();
  // Once the first stops listening nobody answers, so the ask fails. The 3 s bound shows it gives
  // up near its 300 ms budget instead of hanging.
  EXPECT_FALSE(second.AskToComeForward(300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
