// libcurl, loaded when the first internet session opens rather than with the program. It
// brings some twenty libraries of its own (TLS, Kerberos, LDAP, SSH, IDN), and loading
// them at start made up a good part of the time before the first window appeared.
#pragma once

#include <curl/curl.h>

namespace platform {

// The functions of libcurl that the internet client calls.
struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_pause) easy_pause = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// libcurl.so.4 with every function above, loaded and initialised (curl_global_init) on
// the first call, from any thread; null when the library, one of its functions or its
// initialisation is missing. It stays loaded for the life of the process, as a linked
// library would: its global state is never torn down.
const CurlLibrary* Curl();

}  // namespace platform
