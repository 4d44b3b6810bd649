#pragma once

// Error replies that quote a request's secret back (an API key, a bearer
// token, a device code): whole, in the service's own abbreviation, cut by the
// service, URL-encoded, JSON-escaped, split by the quote's own cut at 400
// characters, or in part. Every road that quotes a reply runs them with the
// secret in its request and checks that no run of four characters of the
// secret, in any of its forms, reaches the sentence.

#include <string>
#include <vector>

namespace orra::testing::secret_echoes {

// Letters, digits and the characters that URL and JSON encodings change.
inline const std::string kSecret = "sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail";

// The secret's forms, made by
//   python3 -c 'import urllib.parse as u; print(u.quote("sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail", safe=""))'
//   (the same with the hex digits in lower case), and
//   php -r 'echo json_encode("sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail");'
inline const std::vector<std::string> kForms = {
    kSecret,
    "sk-proj-Ab3%2B%2Fx9Z_q~7.Lm%3DKEYtail",
    "sk-proj-Ab3%2b%2fx9Z_q~7.Lm%3dKEYtail",
    "sk-proj-Ab3+\\/x9Z_q~7.Lm=KEYtail",
};

struct Echo {
    const char* name;
    std::string body; // a JSON error reply
    std::string said; // what the sentence quotes of it
};

inline std::vector<Echo> echoes() {
    const std::string pad396(396, 'x');
    const std::string pad380(380, 'x');
    return {
        {"whole",
         R"({"error":{"message":"Incorrect API key provided: sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail. You can find your API key )"
         R"(at https://platform.openai.com/account/api-keys.","type":"invalid_request_error"}})",
         "Incorrect API key provided: [hidden]. You can find your API key at https://platform.openai.com/account/api-keys."},
        {"the service's own abbreviation", R"({"error":{"message":"Incorrect API key provided: sk-proj-**********tail."}})",
         "Incorrect API key provided: [hidden]**********[hidden]."},
        {"cut by the service", R"({"error":"Incorrect API key provided: sk-proj-Ab3+/x"})", "Incorrect API key provided: [hidden]"},
        {"URL-encoded", R"({"error":"Invalid request to https://api.example/v1?key=sk-proj-Ab3%2B%2Fx9Z_q~7.Lm%3DKEYtail"})",
         "Invalid request to https://api.example/v1?key=[hidden]"},
        {"URL-encoded, lower-case hex", R"({"detail":"Invalid request to /v1?key=sk-proj-Ab3%2b%2fx9Z_q~7.Lm%3dKEYtail&x=1"})",
         "Invalid request to /v1?key=[hidden]&x=1"},
        // php -r 'echo json_encode(["message"=>"Bad header: ".json_encode(["Authorization"=>"Bearer sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail"])]);'
        {"JSON-escaped", R"({"message":"Bad header: {\"Authorization\":\"Bearer sk-proj-Ab3+\\\/x9Z_q~7.Lm=KEYtail\"}"})",
         R"(Bad header: {"Authorization":"Bearer [hidden]"})"},
        {"JSON \\u escapes", R"({"message":"Key sk-proj-Ab3\\u002b\\u002fx9Z_q~7.Lm\\u003dKEYtail was refused"})",
         "Key [hidden] was refused"},
        {"split by the cut at 400 characters", R"({"message":")" + pad396 + R"( sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail"})", pad396},
        {"whole just before the cut", R"({"message":")" + pad380 + R"( sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail is wrong"})",
         pad380 + " [hidden] is wrong"},
        {"in part", R"({"error":{"message":"The key ending in ...Lm=KEYtail was revoked."}})",
         // The dot before "Lm" is the secret's own too.
         "The key ending in ..[hidden] was revoked."},
    };
}

// The first run of four characters of a form of the secret that the text
// holds; empty when there is none.
inline std::string leakIn(const std::string& text) {
    for (const std::string& form : kForms)
        for (std::size_t at = 0; at + 4 <= form.size(); ++at)
            if (text.find(form.substr(at, 4)) != std::string::npos) return form.substr(at, 4);
    return {};
}

} // namespace orra::testing::secret_echoes
