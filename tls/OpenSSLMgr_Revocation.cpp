// The revocation check of the server certificate against the CRLs it names in its CRL
// distribution points. Each CRL is kept beside the launcher under the last segment of its
// URL and reused while its next update lies ahead; a missing or expired one is fetched by
// the download program beside the launcher, started in the user's session. Every way of
// not getting a usable CRL fails the check.
//
// The channel is built with skipRevocationCheck set, so Verify_Certificate never calls it.
#include "tls/OpenSSLMgr.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Log.h"
#include "system/CPLSystem.h"
#include "system/FileClose.h"
#include "system/ModuleFolder.h"
#include "system/strutils.h"
#include "tls/CrlFilePath.h"

namespace {

const char kTag[] = "Communicator";
const wchar_t kDownloadProgram[] = L"FileDownloader";
const wchar_t kProgramExtension[] = L".exe";
constexpr std::uint32_t kDownloadSucceeded = 1;

struct DistPointsFree {
  void operator()(CRL_DIST_POINTS* points) const { CRL_DIST_POINTS_free(points); }
};

std::string TextOf(const ASN1_STRING* value) {
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                     static_cast<std::size_t>(ASN1_STRING_length(value)));
}

// Of a full name, the general names that hold text: URI, DNS name and e-mail address.
void AppendFullNameUrls(const GENERAL_NAMES* names, std::vector<std::string>& urls) {
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    if (name->type == GEN_URI || name->type == GEN_DNS || name->type == GEN_EMAIL) {
      urls.push_back(TextOf(name->d.ia5));
    }
  }
}

void AppendRelativeNameUrls(const STACK_OF(X509_NAME_ENTRY)* entries, std::vector<std::string>& urls) {
  for (int i = 0; i < sk_X509_NAME_ENTRY_num(entries); ++i) {
    urls.push_back(TextOf(X509_NAME_ENTRY_get_data(sk_X509_NAME_ENTRY_value(entries, i))));
  }
}

// The CRL URLs of the certificate, in the order of its distribution points. False when
// the extension is there but cannot be read: a list that cannot be read names no CRL
// that could be checked, which is not the same as naming none.
bool CollectCrlUrls(const X509* certificate, std::vector<std::string>& urls) {
  int critical = 0;
  const std::unique_ptr<CRL_DIST_POINTS, DistPointsFree> points(static_cast<CRL_DIST_POINTS*>(
      X509_get_ext_d2i(certificate, NID_crl_distribution_points, &critical, nullptr)));
  if (!points) return critical == -1;  // -1: the certificate has no such extension
  for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
    const DIST_POINT_NAME* name = sk_DIST_POINT_value(points.get(), i)->distpoint;
    if (name == nullptr) continue;
    if (name->type == 0) {
      AppendFullNameUrls(name->name.fullname, urls);
    } else if (name->type == 1) {
      AppendRelativeNameUrls(name->name.relativename, urls);
    }
  }
  return true;
}

// Two decimal characters (four for a GeneralizedTime's year) of an ASN.1 time text.
int ReadTimeField(const std::string& text, std::size_t& at, std::size_t width) {
  if (text.size() < at + width) throw std::invalid_argument("time text ends before its fields");
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      throw std::invalid_argument("time field is not a number: " + text.substr(at, width));
    }
    value = value * 10 + (text[i] - '0');
  }
  at += width;
  return value;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (month 1-12).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Calendar fields as UTC seconds since 1970, fields out of their range carried over as
// timegm does (computed here: not every C library has timegm). A time before 1970, as the
// all-zero record is, is no valid time value: -1, as on Windows.
std::int64_t UtcTimeOf(const std::tm& fields) {
  std::int64_t year = 1900 + static_cast<std::int64_t>(fields.tm_year) + fields.tm_mon / 12;
  std::int64_t month = fields.tm_mon % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const std::int64_t days = DaysFromCivil(year, month + 1, 1) + fields.tm_mday - 1;
  const std::int64_t seconds = days * 86400 + std::int64_t{fields.tm_hour} * 3600 +
                               std::int64_t{fields.tm_min} * 60 + fields.tm_sec;
  return seconds < 0 ? -1 : seconds;
}

}  // namespace

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_CheckRevocation() {
  const char* const function = "OpenSSLMgr::_CheckRevocation";
  try {
    std::vector<std::string> urls;
    if (!serverCert || !CollectCrlUrls(serverCert.get(), urls)) {
      ZLOG(function, kTag, 4, "Failed to read CRL distribution points of server cert");
      return eNetRevocationUnknown;
    }
    for (const std::string& url : urls) {
      const std::string path = CrlFilePath(url, GetModuleFolder());
      if (path.empty()) {
        ZLOG(function, kTag, 4, "No usable CRL file name in URL: ", url);
        return eNetRevocationUnknown;
      }
      if (!_CheckCrlValidation(path)) {
        if (!_DownloadCertRevocationList(url, path)) {
          ZLOG(function, kTag, 4, "Failed to download cert revocation list, URL: ", url);
          return eNetRevocationUnknown;
        }
        // A download program that reports success without a current list leaves a stale
        // or unreadable file behind, which must not decide the verdict.
        if (!_CheckCrlValidation(path)) {
          ZLOG(function, kTag, 4, "Downloaded cert revocation list is not valid, URL: ", url);
          return eNetRevocationUnknown;
        }
      }
      const eOpenSSL_NETWORK_ERR_TYPE result = _IsRevoked(path);
      if (result != eNetSuccess) return result;
    }
    return eNetSuccess;
  } catch (const std::exception& e) {
    ZLOG(function, kTag, 4, "std exception, what: ", e.what());
    return eNetRevocationUnknown;
  }
}

bool OpenSSLMgr::_CheckCrlValidation(const std::string& path) {
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    ZLOG("OpenSSLMgr::_CheckCrlValidation", kTag, 4, "Failed to open the crl file, path: ", path);
    return false;
  }
  const CrlPtr crl(d2i_X509_CRL_fp(file.get(), nullptr));
  ERR_clear_error();
  if (!crl) {
    ZLOG("OpenSSLMgr::_CheckCrlValidation", kTag, 4, "CRL is not valid, path: ", path);
    return false;
  }
  // Only the next update counts: a list without one is taken as expired.
  const ASN1_TIME* nextUpdate = X509_CRL_get0_nextUpdate(crl.get());
  if (nextUpdate == nullptr) return false;
  return static_cast<std::int64_t>(std::time(nullptr)) < _ConvertTime(nextUpdate);
}

bool OpenSSLMgr::_DownloadCertRevocationList(const std::string& url, const std::string& path) {
  CPL::CPLSystem request;
  request.wait = true;
  request.timeoutSeconds = -1;
  request.exitCode = 0;
  request.path = GetModuleFolder() + L"/" + kDownloadProgram + kProgramExtension;
  request.parameters = strutils::MBToWide(url) + L" \"" + strutils::MBToWide(path) + L"\"";
  if (!request.ExecuteProcessAsUser()) {
    ZLOG("OpenSSLMgr::_DownloadCertRevocationList", kTag, 4, "Failed to execute process");
    return false;
  }
  return request.exitCode == kDownloadSucceeded;
}

OpenSSLMgr::CrlPtr OpenSSLMgr::_GetCrlObj(const std::string& path) {
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    ZLOG("OpenSSLMgr::_GetCrlObj", kTag, 4, "Failed to read CRL, path: ", path);
    return nullptr;
  }
  CrlPtr crl(d2i_X509_CRL_fp(file.get(), nullptr));
  ERR_clear_error();
  return crl;
}

eOpenSSL_NETWORK_ERR_TYPE OpenSSLMgr::_IsRevoked(const std::string& path) {
  const CrlPtr crl = _GetCrlObj(path);
  if (!crl) {
    ZLOG("OpenSSLMgr::_IsRevoked", kTag, 4, "Failed to get crl information");
    return eNetRevocationUnknown;
  }
  const ASN1_INTEGER* serial = serverCert ? X509_get0_serialNumber(serverCert.get()) : nullptr;
  if (serial == nullptr) {
    ZLOG("OpenSSLMgr::_IsRevoked", kTag, 4, "has no serial number in server cert");
    return eNetRevocationUnknown;
  }
  const int length = ASN1_STRING_length(serial);
  const STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(crl.get());
  for (int i = 0; i < sk_X509_REVOKED_num(entries); ++i) {
    const ASN1_INTEGER* listed = X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(entries, i));
    if (ASN1_STRING_length(listed) == length &&
        std::memcmp(ASN1_STRING_get0_data(listed), ASN1_STRING_get0_data(serial),
                    static_cast<std::size_t>(length)) == 0) {
      return eNetRevoked;
    }
  }
  return eNetSuccess;
}

std::int64_t OpenSSLMgr::_ConvertTime(const ASN1_TIME* time) {
  std::tm fields{};
  const int type = time != nullptr ? ASN1_STRING_type(time) : V_ASN1_UNDEF;
  if (type != V_ASN1_UTCTIME && type != V_ASN1_GENERALIZEDTIME) return UtcTimeOf(fields);
  const std::string text = TextOf(time);
  std::size_t at = 0;
  try {
    if (type == V_ASN1_UTCTIME) {
      const int year = ReadTimeField(text, at, 2);  // 70 to 99 are 19xx, the rest 20xx
      fields.tm_year = (year < 70 ? 2000 + year : 1900 + year) - 1900;
    } else {
      fields.tm_year = ReadTimeField(text, at, 4) - 1900;
    }
    fields.tm_mon = ReadTimeField(text, at, 2) - 1;
    fields.tm_mday = ReadTimeField(text, at, 2);
    fields.tm_hour = ReadTimeField(text, at, 2);
    fields.tm_min = ReadTimeField(text, at, 2);
    fields.tm_sec = ReadTimeField(text, at, 2);
    // The zone mark and any fraction after the seconds are not read.
  } catch (const std::exception& e) {
    ZLOG("OpenSSLMgr::_ConvertTime", kTag, 4, "std exception, what: ", e.what());
  }
  return UtcTimeOf(fields);
}
