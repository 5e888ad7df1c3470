#include "comm/RESP.h"

#include <json/json.h>

#include "app/Log.h"

bool RESP::Parse(const std::string& text) {
  try {
    Json::Value root;
    Json::Reader reader;  // permissive default features
    if (!reader.parse(text, root)) return false;
    const Json::Value& document = root;
    if (document["MSG"].asString() != "LauncherResp") return false;
    // Taken into locals first, so a member that is not text leaves this object as it was.
    std::string newOs = document["OS"].asString();
    std::string newVersion = document["ZENVER"].asString();
    std::string newUrl = document["URL"].asString();
    std::string newHash = document["HASH"].asString();
    os = std::move(newOs);
    version = std::move(newVersion);
    url = std::move(newUrl);
    hash = std::move(newHash);
    return true;
  } catch (const Json::Exception&) {
    ZLOG("RESP::Parse", "Communicator", 4, "Unexpected JSON exception");
  } catch (const std::exception& e) {
    ZLOG("RESP::Parse", "Communicator", 4, "Unexpected std exception, what: ", e.what());
  }
  return false;
}
