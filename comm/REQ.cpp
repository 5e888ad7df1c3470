/*
 * Builds the launcher request as compact JSON with jsoncpp: fixed message, launcher version and
 * platform fields, plus the caller's OS caption. Any exception is logged and yields an empty
 * string.
 */
#include "comm/REQ.h"

#include <json/json.h>

#include "app/Log.h"

std::string REQ::MakeJsonString() const {
  try {
    Json::Value document(Json::objectValue);
    document["MSG"] = "LauncherReq";
    document["LAUNCHERVER"] = "1.0.0";
    document["OS"] = os;
    document["ZENOS"] = "win";
    Json::FastWriter writer;  // compact, keys sorted, one final line feed
    return writer.write(document);
  } catch (const Json::Exception&) {
    ZLOG("REQ::MakeJsonString", "Communicator", 4, "Unexpected JSON exception");
  } catch (const std::exception& e) {
    ZLOG("REQ::MakeJsonString", "Communicator", 4, "Unexpected std exception, what: ", e.what());
  }
  return {};
}
