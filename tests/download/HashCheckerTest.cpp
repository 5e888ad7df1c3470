// The hash check against digests computed by the openssl command-line tool.
#include <gtest/gtest.h>

#include <string>

#include "download/FileDownloader.h"
#include "download/HashChecker.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

// The raw SHA-256 digest of a file, from `openssl dgst`.
std::string OpensslDigest(const std::string& path) {
  // With -binary the tool writes the 32 raw digest bytes rather than hex text, so its output
  // compares directly with what ValidateHash takes.
  const auto result = testsupport::RunProcess({"openssl", "dgst", "-sha256", "-binary", path});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output.size(), 32u);
  return result.output;
}

// Hands the string's bytes and their count to ValidateHash, so digests of wrong lengths can be
// passed through the same helper.
bool Validate(const std::string& path, const std::string& digest) {
  return HashChecker::ValidateHash(path.c_str(),
                                   reinterpret_cast<const unsigned char*>(digest.data()),
                                   static_cast<std::int32_t>(digest.size()));
}

TEST(HashChecker, AcceptsTheServedArchiveAndRefusesAnyChange) {
  testsupport::TempDir work;
  testsupport::WriteFile(work / "served.zip", testsupport::GeneratedBytes(1234567));
  testsupport::HttpTestServer server(work.Path());
  const std::string archive = work / "download.zip";
  ASSERT_EQ(FileDownloader::FetchToFile(server.Url("/file/served.zip"), archive, {}), 0);
  // The digest comes from the served source file, not from the download, so a passing check means
  // the fetched copy equals the original.
  const std::string digest = OpensslDigest(work / "served.zip");
  EXPECT_TRUE(Validate(archive, digest));

  const std::string original = testsupport::ReadFile(archive);
  std::string changed = original;
  // Flips the lowest bit of one byte near the middle: 617283 is half of 1234567, rounded down.
  changed[617283] = static_cast<char>(changed[617283] ^ 0x01);
  // One changed bit, one byte added and the last byte dropped: each must be refused against the
  // unchanged digest.
  const std::string variants[] = {changed, original + "x", original.substr(0, original.size() - 1)};
  for (const std::string& variant : variants) {
    testsupport::WriteFile(archive, variant);
    EXPECT_FALSE(Validate(archive, digest));
  }
}

TEST(HashChecker, HashesFilesAtBlockBoundariesCompletely) {
  testsupport::TempDir work;
  // Sizes of zero, one, one either side of 4096, 4096 itself and 8192, each checked against its
  // own openssl digest.
  for (const std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u}) {
    SCOPED_TRACE(size);
    const std::string path = work / ("f" + std::to_string(size));
    testsupport::WriteFile(path, testsupport::GeneratedBytes(size));
    EXPECT_TRUE(Validate(path, OpensslDigest(path)));
  }
  // The digest of empty input, written out.
  const unsigned char empty[32] = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                                   0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                                   0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};
  // The empty file the loop wrote as f0, checked against a fixed digest instead of one from
  // openssl.
  EXPECT_TRUE(HashChecker::ValidateHash((work / "f0").c_str(), empty, 32));
}

TEST(HashChecker, RefusesWrongLengthsMissingFilesAndNulls) {
  testsupport::TempDir work;
  const std::string path = work / "file";
  testsupport::WriteFile(path, "content");
  const std::string digest = OpensslDigest(path);
  const auto* bytes = reinterpret_cast<const unsigned char*>(digest.data());
  EXPECT_TRUE(HashChecker::ValidateHash(path.c_str(), bytes, 32));
  // Only exactly 32 bytes pass: a correct 31-byte prefix here, and 33 bytes with a correct start
  // below, are both refused.
  EXPECT_FALSE(HashChecker::ValidateHash(path.c_str(), bytes, 31));
  const std::string longer = digest + "x";
  EXPECT_FALSE(Validate(path, longer));
  EXPECT_FALSE(HashChecker::ValidateHash(path.c_str(), nullptr, 32));
  EXPECT_FALSE(HashChecker::ValidateHash(nullptr, bytes, 32));
  EXPECT_FALSE(Validate(work / "missing", digest));
}

}  // namespace
