#include "OrraStudio/bridge/core/BridgeJSON.hpp"

#include "pellix/protocol/SidecarProtocol.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/JSON.hpp"

namespace orra::BridgeJSON {

namespace {

// The position of the nesting refusal, which no failure of the text itself has.
constexpr std::size_t kNestingPosition = 0;

// What the parser does not refuse itself: absurd nesting, and a NUL byte, at
// which its reading stops as if the text ended there.
void checkNesting(std::string_view text) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw nlohmann::json::parse_error::create(101, nul + 1, "syntax error: a NUL byte is no part of JSON text", nullptr);
    if (pellix::nestingDepth(text) > pellix::kMaxNesting)
        throw nlohmann::json::parse_error::create(101, kNestingPosition, "JSON text nests more than 512 levels deep", nullptr);
}

// The DOM parser's events unchanged, each value and container a step of the
// parse's stop checks: a project of 52 MB read on the bridge's file worker
// stops at the program's end within a moment, not at its last byte.
template <typename JSON>
class StoppableDOM {
public:
    explicit StoppableDOM(JSON& root) : dom_(root) {}
    bool null() { return stops_.step(), dom_.null(); }
    bool boolean(bool value) { return stops_.step(), dom_.boolean(value); }
    bool number_integer(typename JSON::number_integer_t value) { return stops_.step(), dom_.number_integer(value); }
    bool number_unsigned(typename JSON::number_unsigned_t value) { return stops_.step(), dom_.number_unsigned(value); }
    bool number_float(typename JSON::number_float_t value, const typename JSON::string_t& text) {
        return stops_.step(), dom_.number_float(value, text);
    }
    bool string(typename JSON::string_t& value) { return stops_.step(), dom_.string(value); }
    bool binary(typename JSON::binary_t& value) { return dom_.binary(value); }
    bool start_object(std::size_t count) { return stops_.step(), dom_.start_object(count); }
    bool key(typename JSON::string_t& value) { return dom_.key(value); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t count) { return stops_.step(), dom_.start_array(count); }
    bool end_array() { return dom_.end_array(); }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return dom_.parse_error(position, token, error);
    }

private:
    nlohmann::detail::json_sax_dom_parser<JSON> dom_;
    vantrel::Cancellation::Steps stops_{"bridge JSON text", vantrel::json::kEventsBetweenStopChecks};
};

// The parser's message names what it last read, which inside a string is
// everything from the string's start: a whole file, at times. The error goes
// on with the sentence and the position alone.
template <typename JSON>
JSON parsed(std::string_view text) {
    checkNesting(text);
    try {
        JSON root;
        StoppableDOM<JSON> dom(root);
        JSON::sax_parse(text.data(), text.data() + text.size(), &dom);
        return root;
    } catch (const nlohmann::json::parse_error& error) {
        std::string sentence = error.what();
        if (const std::size_t read = sentence.find("; last read:"); read != std::string::npos) sentence.erase(read);
        if (const std::size_t colon = sentence.find(": "); colon != std::string::npos) sentence.erase(0, colon + 2);
        throw nlohmann::json::parse_error::create(error.id, error.byte, sentence, nullptr);
    }
}

} // namespace

nlohmann::json parse(std::string_view text) { return parsed<nlohmann::json>(text); }

nlohmann::ordered_json parseOrdered(std::string_view text) { return parsed<nlohmann::ordered_json>(text); }

std::string notJSONSentence(std::string_view subject, const nlohmann::json::parse_error& error) {
    if (error.byte == kNestingPosition)
        return std::string(subject) + " nests more than " + std::to_string(pellix::kMaxNesting) + " levels deep.";
    return std::string(subject) + " is not JSON text: it goes wrong at byte " + std::to_string(error.byte) + ".";
}

} // namespace orra::BridgeJSON
