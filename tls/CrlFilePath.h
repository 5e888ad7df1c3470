// Where the revocation check keeps a CRL: beside the launcher, under the last segment of
// the URL the certificate names for it.
#pragma once

#include <string>

// folder + "/" + the URL's last segment (the whole URL when it has no "/"). Empty when the
// URL names no file that stays in the folder, or when the URL or the path could not be
// handed to the download program as one argument each.
std::string CrlFilePath(const std::string& url, const std::wstring& folder);
