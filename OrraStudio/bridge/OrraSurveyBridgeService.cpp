/*
 * Serves the page's survey cloud requests on the window's thread: device sign-in (start, poll),
 * session status and logout, and signed-in reads and writes of surveys and projects. The bearer
 * token is held in sessionToken_. withToken loads it from the keyring on first need, and
 * forgetToken clears it. Keyring work and reply parsing go through offWindow_, whose returned
 * closure runs back on the main thread. send builds each request: a transport message or a thrown
 * error becomes a rejection, and the handler's result becomes the resolved answer.
 */
#include "OrraStudio/bridge/OrraSurveyBridgeService.hpp"
#include "OrraStudio/network/NetworkFailure.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraBridgeKeychain.hpp"
#include "OrraStudio/bridge/OrraBridgeSupport.hpp"
#include "OrraStudio/bridge/core/BridgeJSON.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "OrraStudio/network/ServiceText.hpp"
#include "VantrelCore/support/Files.hpp"
#include "OrraStudio/network/SecureEndpoint.hpp"
#include "VantrelCore/support/Text.hpp"

#include <QNetworkRequest>
#include <QUrlQuery>

#include <cmath>

namespace orra {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Timeout that send uses for every GET and POST it makes; start and poll go through postJSON,
// which is not given it here.
constexpr int kRequestTimeoutMilliseconds = 60'000;
constexpr const char* kServiceName = "survey cloud";
constexpr const char* kUserAgent = "Vantrel-Orra-Studio-Mac/0.6";

// Every error this service raises itself is a sidecarFailed shell error, carrying the given
// sentence as its message.
OrraV6ShellError failure(const std::string& message) { return OrraV6ShellError::sidecarFailed(message); }

// The page signs in again on this code, so it stays as the page knows it.
const std::string kNotSignedIn = "not_signed_in";

// "The survey cloud at <address>" of a reply.
std::string at(const BridgeHTTP::Reply& reply) { return NetworkFailure::subject(reply.service, reply.address); }

// The reply body as a JSON object; a body that is no JSON fails with its
// sentence, anything but an object counts as an empty one.
ordered_json replyObject(const BridgeHTTP::Reply& reply) {
    ordered_json value = BridgeHTTP::replyOrderedJSON(reply);
    return value.is_object() ? value : ordered_json::object();
}

// Converts by dumping and parsing again, since ordered_json and json are different types; the
// page's answers are json, whose objects keep keys sorted rather than in server order.
json plain(const ordered_json& value) { return json::parse(value.dump()); }

std::string textMember(const ordered_json& object, const char* key) {
    const auto found = object.find(key);
    // Absent and non-string members both read as empty, so callers test for an empty text rather
    // than for presence.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A number as an unsigned whole number, the fallback when absent or not a number.
std::uint64_t wholeNumber(const ordered_json& object, const char* key, std::uint64_t fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return fallback;
    // The fallback applies only when the member is absent or not a number. Fractions are cut
    // toward zero. Zero, negatives and NaN (for which the comparison is false) give 0. Values at
    // or above 1.8e19, just under 2^64, clamp to UINT64_MAX so the cast cannot overflow. Example:
    // 299.7 gives 299, -5 gives 0.
    const double value = std::trunc(found->get<double>());
    if (!(value > 0)) return 0;
    return value >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(value);
}

bool isTrue(const ordered_json& object, const char* key) {
    const auto found = object.find(key);
    // Only a JSON true counts; a string "true" or the number 1 does not.
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

OrraSurveyBridgeService::OrraSurveyBridgeService(std::optional<QUrl> serverRoot,
                                                 std::function<OrraNetworkAccess&()> network, OffWindow offWindow)
    : network_(std::move(network)), offWindow_(std::move(offWindow)) {
    // The token travels as a bearer: only encrypted, or to this computer.
    if (!serverRoot) return;
    // A refused address leaves serverRoot_ empty and keeps the refusal sentence in noServer_,
    // which every request then throws before touching the network.
    if (std::optional<std::string> refusal = SecureEndpoint::serverAddressRefusal("Survey cloud server", *serverRoot))
        noServer_ = std::move(*refusal);
    else
        serverRoot_ = std::move(serverRoot);
}

void OrraSurveyBridgeService::withToken(const BridgeReply& reply,
                                        std::function<void(const std::optional<std::string>&)> then) {
    // proceed catches anything then throws and rejects with its text, so the continuations below
    // may throw instead of answering.
    auto proceed = [reply, then = std::move(then)](const std::optional<std::string>& token) {
        try {
            then(token);
        } catch (const std::exception& error) {
            reply(BridgeOutcome::rejected(error.what()));
        }
    };
    // A token already in memory is used at once, with no keyring read.
    if (!sessionToken_.empty()) {
        proceed(sessionToken_);
        return;
    }
    offWindow_(
        [this, proceed = std::move(proceed), forgets = forgets_]() -> std::function<void()> {
            // The keyring read runs inside offWindow_'s first closure, off the window's thread.
            std::optional<std::string> stored =
                OrraBridgeKeychain::getText(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount);
            // Back on the main thread, where the service lives.
            return [this, proceed, forgets, stored = std::move(stored)] {
                // The stored token is adopted only when nothing set one in the meantime (a poll
                // sign-in) and no forgetToken ran since the read began. Without the forgets_
                // check, a logout racing this read would bring the old token back.
                if (sessionToken_.empty() && forgets == forgets_ && stored && !stored->empty()) sessionToken_ = *stored;
                proceed(sessionToken_.empty() ? std::nullopt : std::optional<std::string>(sessionToken_));
            };
        },
        reply);
}

void OrraSurveyBridgeService::withSignedIn(const BridgeReply& reply, std::function<void(const std::string&)> then) {
    withToken(reply, [then = std::move(then)](const std::optional<std::string>& token) {
        // A missing token becomes the rejection "not_signed_in" through proceed's catch.
        if (!token) throw failure(kNotSignedIn);
        then(*token);
    });
}

void OrraSurveyBridgeService::forgetToken(const BridgeReply& reply,
                                          std::function<void(const std::optional<std::string>&)> then) {
    // Memory is cleared and forgets_ raised before the keyring delete is even scheduled, so any
    // withToken read already in flight discards what it finds.
    sessionToken_.clear();
    ++forgets_;
    offWindow_(
        [then = std::move(then)]() -> std::function<void()> {
            std::optional<std::string> failure;
            try {
                // A delete failure is not thrown but handed to then as text: logout reports it,
                // status ignores it.
                OrraBridgeKeychain::remove(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            return [then, failure = std::move(failure)] { then(failure); };
        },
        reply);
}

QUrl OrraSurveyBridgeService::address(std::string_view path,
                                      const std::optional<std::pair<const char*, std::int64_t>>& query) const {
    QString base = serverRoot_->toString(QUrl::FullyEncoded);
    while (base.endsWith('/')) base.chop(1);
    QUrl url(base + '/' + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (query) {
        QUrlQuery items;
        // The one query item carries the id as decimal text, e.g. survey_id=42.
        items.addQueryItem(QString::fromLatin1(query->first), QString::number(query->second));
        url.setQuery(items);
    }
    return url;
}

void OrraSurveyBridgeService::send(const char* method, std::string_view path,
                                   const std::optional<std::pair<const char*, std::int64_t>>& query,
                                   const std::optional<std::string>& token, const std::optional<ordered_json>& body,
                                   const BridgeReply& reply, ReplyHandler handle) {
    // Checked before address(), which dereferences serverRoot_.
    if (!serverRoot_) throw failure(noServer_);
    QNetworkRequest request(address(path, query));
    request.setRawHeader("User-Agent", kUserAgent);
    // The Authorization header is added only when a token is given.
    if (token) request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(*token));
    // The reply is read (and a CSV written) off the window's thread.
    auto finish = [this, reply, handle = std::move(handle)](BridgeHTTP::Outcome outcome) {
        // A transport failure arrives as a message and is rejected here without running handle.
        if (auto* message = std::get_if<std::string>(&outcome)) {
            reply(BridgeOutcome::rejected(*message));
            return;
        }
        offWindow_(
            [reply, handle, answer = std::get<BridgeHTTP::Reply>(std::move(outcome))]() -> std::function<void()> {
                // handle runs inside offWindow_'s first closure, off the window's thread, since it
                // may parse a large body and write a CSV. Its result is resolved back on the main
                // thread.
                return [reply, value = handle(answer)] { reply(BridgeOutcome::resolved(value)); };
            },
            reply);
    };
    // Every method other than "GET" goes as a POST with a JSON body, an empty object when none is
    // given.
    if (std::string_view(method) == "GET") {
        BridgeHTTP::get(network_(), kServiceName, std::move(request), kRequestTimeoutMilliseconds, std::move(finish));
    } else {
        request.setRawHeader("Content-Type", "application/json");
        BridgeHTTP::post(network_(), kServiceName, std::move(request), QByteArray::fromStdString(body.value_or(ordered_json::object()).dump()),
                         kRequestTimeoutMilliseconds, std::move(finish));
    }
}

void OrraSurveyBridgeService::authorized(const char* method, std::string_view path, const std::string& token,
                                         const std::optional<ordered_json>& body, const BridgeReply& reply,
                                         std::function<json(const ordered_json&)> handle) {
    send(method, path, std::nullopt, token, body, reply,
         [handle = std::move(handle)](const BridgeHTTP::Reply& answer) {
             // A failed status rejects before the body is parsed, so handle only ever sees the
             // object of a successful reply.
             if (BridgeHTTP::failed(answer)) throw BridgeHTTP::statusFailure(answer);
             return handle(replyObject(answer));
         });
}

void OrraSurveyBridgeService::start(const std::optional<std::string>& clientLabel, const BridgeReply& reply) {
    try {
        if (!serverRoot_) throw failure(noServer_);
        const ordered_json body{{"client_label", clientLabel.value_or("Vantrel Orra Studio")}};
        OrraBridgeSupport::postJSON(network_(), kServiceName, *serverRoot_, "api/v1/device/start.php", body, std::nullopt,
                                    [reply](BridgeHTTP::Outcome outcome) {
            try {
                if (auto* message = std::get_if<std::string>(&outcome)) throw std::runtime_error(*message);
                const BridgeHTTP::Reply& answer = std::get<BridgeHTTP::Reply>(outcome);
                if (BridgeHTTP::failed(answer)) throw BridgeHTTP::statusFailure(answer);
                const ordered_json object = replyObject(answer);
                // Without a JSON true "ok", the error names the server's message, quoted through
                // BridgeHTTP; with no string message it says "unknown".
                if (!isTrue(object, "ok")) {
                    const auto message = object.find("message");
                    const std::string said = message != object.end() && message->is_string()
                                                 ? BridgeHTTP::quoted(answer, message->get_ref<const std::string&>())
                                                 : std::string();
                    throw failure("start.php refused: " + (said.empty() ? std::string("unknown") : said));
                }
                // The code and address the page shows as texts of the service; the device code, which
                // goes back as it came, is shown nowhere.
                reply(BridgeOutcome::resolved(json{{"user_code", ServiceText::line(textMember(object, "user_code"))},
                                                   {"device_code", textMember(object, "device_code")},
                                                   {"verification_url", ServiceText::line(textMember(object, "verification_url"))},
                                                   {"expires_in", wholeNumber(object, "expires_in", 300)},
                                                   {"interval", wholeNumber(object, "interval", 3)}}));
            } catch (const std::exception& error) {
                reply(BridgeOutcome::rejected(error.what()));
            }
        });
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

void OrraSurveyBridgeService::poll(const std::string& deviceCode, const BridgeReply& reply) {
    try {
        if (!serverRoot_) throw failure(noServer_);
        OrraBridgeSupport::postJSON(network_(), kServiceName, *serverRoot_, "api/v1/device/poll.php", ordered_json{{"device_code", deviceCode}},
                                    std::nullopt, [this, reply](BridgeHTTP::Outcome outcome) {
            try {
                if (auto* message = std::get_if<std::string>(&outcome)) throw std::runtime_error(*message);
                const BridgeHTTP::Reply& answer = std::get<BridgeHTTP::Reply>(outcome);
                // The sign-in's own answers come with any status; a failed
                // status without one is said as the status.
                ordered_json object;
                // A body that is not JSON fails with the status sentence when the status failed,
                // otherwise with the parse error itself.
                try {
                    object = replyObject(answer);
                } catch (const std::exception&) {
                    if (BridgeHTTP::failed(answer)) throw BridgeHTTP::statusFailure(answer);
                    throw;
                }
                const auto statusMember = object.find("status");
                const bool saysStatus = statusMember != object.end() && statusMember->is_string();
                // A missing or non-string status reads as "error".
                const std::string status = saysStatus ? statusMember->get<std::string>() : std::string("error");
                // Signed in only when "ok" is true and status is "ok" together. Any other status
                // goes back to the page as a resolved answer, not a rejection.
                if (isTrue(object, "ok") && status == "ok") {
                    const std::string token = textMember(object, "access_token");
                    if (token.empty()) throw failure("poll.php returned ok without access_token");
                    // The token is usable in memory at once, even if storing it in the keyring
                    // below fails.
                    sessionToken_ = token;
                    const auto user = object.find("user");
                    // user is passed on as the server sent it, converted to json; when absent it
                    // is null.
                    json signedIn{{"status", "ok"}, {"user", user != object.end() ? plain(*user) : json(nullptr)}, {"message", nullptr}};
                    // Answered once the keyring has it (a failure to store it is the answer).
                    offWindow_([token, reply, signedIn = std::move(signedIn)]() -> std::function<void()> {
                        OrraBridgeKeychain::set(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount, token);
                        return [reply, signedIn] { reply(BridgeOutcome::resolved(signedIn)); };
                    }, reply);
                    return;
                }
                const auto message = object.find("message");
                json said = message != object.end() && message->is_string()
                                ? json(BridgeHTTP::quoted(answer, message->get_ref<const std::string&>()))
                                : json(nullptr);
                // A reply that says no status (a server error page) is still answered as the status
                // "error", as the page expects, with a sentence of what came instead of none.
                if (!saysStatus && said.is_null())
                    said = BridgeHTTP::failed(answer)
                               ? NetworkFailure::statusSentence(answer.service, answer.address, answer.status,
                                                                BridgeHTTP::replyText(answer))
                               : at(answer) + " answered the sign-in check without saying how it stands.";
                reply(BridgeOutcome::resolved(json{{"status", status}, {"user", nullptr}, {"message", said}}));
            } catch (const std::exception& error) {
                reply(BridgeOutcome::rejected(error.what()));
            }
        }, {deviceCode});
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

void OrraSurveyBridgeService::status(const BridgeReply& reply) {
    const json signedOut{{"signed_in", false}, {"user", nullptr}};
    // A token the server no longer takes (401) is forgotten before the answer;
    // its handler marks that case with null, which no other answer is.
    const BridgeReply answer = [this, reply, signedOut](BridgeOutcome outcome) {
        if (!outcome.ok || !outcome.value.is_null()) {
            reply(std::move(outcome));
            return;
        }
        // Signed out in memory at least; the keyring keeps what it could not delete.
        forgetToken(reply, [reply, signedOut](const std::optional<std::string>&) {
            reply(BridgeOutcome::resolved(signedOut));
        });
    };
    withToken(reply, [this, answer, signedOut](const std::optional<std::string>& token) {
        if (!token) {
            answer(BridgeOutcome::resolved(signedOut));
            return;
        }
        send("GET", "api/v1/desktop-me.php", std::nullopt, token, std::nullopt, answer,
             [](const BridgeHTTP::Reply& answer) -> json {
                 // A 401 maps to null, the one value the wrapping answer treats as "forget the
                 // token, then say signed out".
                 if (answer.status == 401) return nullptr;
                 if (BridgeHTTP::failed(answer)) throw BridgeHTTP::statusFailure(answer, false);
                 const ordered_json object = replyObject(answer);
                 const auto user = object.find("user");
                 // A reply without a user, or with a null one, answers signed out but keeps the
                 // token.
                 const json value = user != object.end() ? plain(*user) : json(nullptr);
                 return json{{"signed_in", !value.is_null()}, {"user", value}};
             });
    });
}

void OrraSurveyBridgeService::logout(const BridgeReply& reply) {
    // Resolves null when the keyring delete succeeded. A keyring failure rejects, though the token
    // is already gone from memory.
    forgetToken(reply, [reply](const std::optional<std::string>& failure) {
        reply(failure ? BridgeOutcome::rejected(*failure) : BridgeOutcome::resolved(nullptr));
    });
}

void OrraSurveyBridgeService::listSurveys(const BridgeReply& reply) {
    try {
        withSignedIn(reply, [this, reply](const std::string& token) {
            send("GET", "api/v1/desktop-surveys.php", std::nullopt, token, std::nullopt, reply, [](const BridgeHTTP::Reply& answer) {
                if (BridgeHTTP::failed(answer)) throw BridgeHTTP::statusFailure(answer);
                const ordered_json object = replyObject(answer);
                // The first of these keys present wins whatever its type, and its value goes to
                // the page unchanged. With none present, the list is empty.
                for (const char* key : {"surveys", "data", "items"})
                    if (const auto found = object.find(key); found != object.end()) return json{{"surveys", plain(*found)}};
                return json{{"surveys", json::array()}};
            });
        });
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

// Only the first key present is used. If its value is not an array, no rows come back even when a
// later key holds one. Elements that are not objects are dropped. Example: {"responses": 5,
// "rows": [{}]} yields no rows.
std::vector<ordered_json> OrraSurveyBridgeService::rowsArray(const ordered_json& reply) {
    std::vector<ordered_json> rows;
    for (const char* key : {"responses", "rows", "data", "items"}) {
        const auto found = reply.find(key);
        if (found == reply.end()) continue;
        if (found->is_array())
            for (const ordered_json& element : *found)
                if (element.is_object()) rows.push_back(element);
        break;
    }
    return rows;
}

void OrraSurveyBridgeService::rowsToCSV(std::string_view path, const char* queryName, std::int64_t id,
                                        const std::string& filePrefix, bool withReplyText, bool fromDataset,
                                        const BridgeReply& reply) {
    withSignedIn(reply, [=, this](const std::string& token) {
        send("GET", path, std::make_pair(queryName, id), token, std::nullopt, reply,
             [=](const BridgeHTTP::Reply& answer) {
                 if (BridgeHTTP::failed(answer)) throw BridgeHTTP::statusFailure(answer, withReplyText);
                 ordered_json object = replyObject(answer);
                 if (fromDataset) {
                     const auto dataset = object.find("dataset");
                     // Project datasets hold their rows under "dataset"; a missing or non-object
                     // dataset yields an empty CSV.
                     object = dataset != object.end() && dataset->is_object() ? ordered_json(*dataset) : ordered_json::object();
                 }
                 const std::vector<ordered_json> rows = rowsArray(object);
                 // The name is prefix plus id, e.g. "vantrel_survey_42.csv", so fetching the same
                 // id again replaces the earlier file in one atomic step.
                 const std::filesystem::path file = BridgeTempFolder::path() / (filePrefix + std::to_string(id) + ".csv");
                 vantrel::Files::writeAtomically(file, OrraBridgeSupport::jsonRowsToCSV(rows));
                 return json{{"csv_path", file.string()}, {"row_count", rows.size()}};
             });
    });
}

void OrraSurveyBridgeService::responses(std::int64_t surveyID, const BridgeReply& reply) {
    try {
        rowsToCSV("api/v1/desktop-responses.php", "survey_id", surveyID, "vantrel_survey_", false, false, reply);
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

void OrraSurveyBridgeService::projectList(const BridgeReply& reply) {
    try {
        withSignedIn(reply, [this, reply](const std::string& token) {
            authorized("GET", "api/v1/orra-projects.php", token, std::nullopt, reply, [](const ordered_json& object) {
                const auto projects = object.find("projects");
                return json{{"projects", projects != object.end() && projects->is_array() ? plain(*projects) : json::array()}};
            });
        });
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

void OrraSurveyBridgeService::projectDataset(std::int64_t projectID, const BridgeReply& reply) {
    try {
        // Ids below 1 are refused before any keyring read or request.
        if (projectID < 1) throw failure("project_id is required");
        rowsToCSV("api/v1/orra-project-dataset.php", "project_id", projectID, "vantrel_orra_project_", true, true, reply);
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

void OrraSurveyBridgeService::projectCreate(const std::string& title, const BridgeReply& reply) {
    try {
        const std::string trimmedTitle = vantrel::text::trimmed(title);
        // The title is trimmed first, so a whitespace-only title is refused, and the trimmed form
        // is what is sent.
        if (trimmedTitle.empty()) throw failure("Project title is required.");
        const ordered_json body{{"title", trimmedTitle}, {"pathway", "comments_only"}, {"data_kinds", {"from_scratch"}}};
        withSignedIn(reply, [this, reply, body](const std::string& token) {
            authorized("POST", "api/v1/orra-projects.php", token, body, reply, [](const ordered_json& object) {
                const auto project = object.find("project");
                if (project != object.end() && project->is_object()) {
                    const auto id = project->find("id");
                    // The created project must carry a numeric id whose whole part is positive: 7
                    // or 7.5 passes, 0.4 does not. Otherwise the call fails even though the status
                    // succeeded.
                    if (id != project->end() && id->is_number() && std::trunc(id->get<double>()) > 0)
                        return json{{"project", plain(*project)}};
                }
                throw failure("create returned an invalid project id");
            });
        });
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

void OrraSurveyBridgeService::projectLaunch(std::int64_t projectID, const BridgeReply& reply) {
    try {
        if (projectID < 1) throw failure("project_id is required");
        withSignedIn(reply, [this, reply, projectID](const std::string& token) {
            authorized("POST", "api/v1/orra-launch.php", token, ordered_json{{"project_id", projectID}}, reply,
                       [](const ordered_json& object) {
                           // An absent, non-string or empty launch_url fails; expires_in falls
                           // back to 300.
                           const std::string url = textMember(object, "launch_url");
                           if (url.empty()) throw failure("launch endpoint did not return launch_url");
                           return json{{"launch_url", url}, {"expires_in", wholeNumber(object, "expires_in", 300)}};
                       });
        });
    } catch (const std::exception& error) {
        reply(BridgeOutcome::rejected(error.what()));
    }
}

} // namespace orra
