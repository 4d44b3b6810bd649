#pragma once

// Helpers the bridge services share: the JSON POST to the maker's server with
// its common headers, JSON rows as CSV text, and staging CSV text as a file
// the web application can import.

#include "OrraStudio/bridge/BridgeHTTP.hpp"

#include <nlohmann/json.hpp>

#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {
class OrraNetworkAccess;
}

namespace orra::OrraBridgeSupport {

// Writes the text atomically as "vantrel_<prefix>_<milliseconds>.csv" in the
// bridge's private temporary folder and returns its path. The prefix is
// lower-cased and keeps only letters, numbers and "_", at most 72 of them.
std::filesystem::path writeTempCSV(std::string_view prefix, std::string_view contents);

// The name part made of the prefix by the rule above.
std::string cleanedPrefix(std::string_view prefix);

// POSTs the body as compact JSON (key order kept) to the path, stripped of
// its leading and trailing "/", under the server root, with "User-Agent",
// "Accept" and "Content-Type" and, when a bearer is given (an empty one too),
// "Authorization: Bearer <bearer>". Time-out 60 s. The status is not checked
// here; done gets the reply or the transport failure's sentence, which names
// `service` and the address.
// `secrets`: what the body carries that no sentence may show (BridgeHTTP::post).
void postJSON(OrraNetworkAccess& manager, std::string service, const QUrl& serverRoot, std::string_view path,
              const nlohmann::ordered_json& body, const std::optional<std::string>& bearer,
              std::function<void(BridgeHTTP::Outcome)> done, NetworkFailure::Secrets secrets = {});

// One cell: null or absent "", booleans "true"/"false", numbers in their
// shortest text ("1", "2.5", "1e+21"), strings as they are, arrays and
// objects as compact JSON.
std::string jsonCellString(const nlohmann::ordered_json* value);

// CSV text of JSON objects: columns in order of first appearance, fields with
// a comma, a double quote, a line feed or a carriage return quoted, every
// line ended by "\n". No rows, or no keys at all, give the empty text.
std::string jsonRowsToCSV(const std::vector<nlohmann::ordered_json>& rows);

} // namespace orra::OrraBridgeSupport
