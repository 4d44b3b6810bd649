#include "VantrelCore/support/LocaleDate.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace vantrel::LocaleDate {

namespace {

// The locale the user chose for dates, as the C library would read it.
icu::Locale processLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view text(value);
        if (text == "C" || text == "POSIX" || text.starts_with("C.")) break;
        return icu::Locale::createCanonical(value);
    }
    return icu::Locale::getDefault();
}

icu::Locale localeNamed(std::string_view localeName) {
    return localeName.empty() ? processLocale() : icu::Locale::createCanonical(std::string(localeName).c_str());
}

std::string formattedWith(icu::DateFormat* format, std::chrono::system_clock::time_point time) {
    if (!format) return {};
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatted(std::chrono::sys_days day, icu::DateFormat::EStyle style, std::string_view localeName) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, localeNamed(localeName)));
    if (!format) return {};
    // The day is a calendar day: format its midnight in UTC so no zone shifts it.
    format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    return formattedWith(format.get(), day);
}

} // namespace

std::string mediumDate(std::chrono::sys_days day, std::string_view localeName) {
    return formatted(day, icu::DateFormat::kMedium, localeName);
}

std::string shortDate(std::chrono::sys_days day, std::string_view localeName) {
    return formatted(day, icu::DateFormat::kShort, localeName);
}

std::string mediumDateShortTime(std::chrono::system_clock::time_point time, std::string_view localeName,
                                std::string_view timeZone) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, localeNamed(localeName)));
    if (!format) return {};
    if (!timeZone.empty()) {
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    } else {
        // The C library's offset at that moment, as localDay reads it (ICU
        // keeps the zone it saw first, so a changed TZ would not reach it).
        const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
        std::tm local{};
        if (localtime_r(&seconds, &local) != nullptr) {
            format->adoptTimeZone(
                new icu::SimpleTimeZone(static_cast<std::int32_t>(local.tm_gmtoff * 1000), icu::UnicodeString(u"local")));
        }
    }
    return formattedWith(format.get(), time);
}

namespace {

// "yyyy-mm-dd" exactly, a real calendar day.
std::optional<std::chrono::sys_days> isoDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {};
    const std::pair<std::size_t, std::size_t> fields[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int i = 0; i < 3; ++i) {
        const auto [at, length] = fields[i];
        const char* first = text.data() + at;
        const auto [end, error] = std::from_chars(first, first + length, parts[i]);
        if (error != std::errc() || end != first + length) return std::nullopt;
    }
    const std::chrono::year_month_day day{std::chrono::year(parts[0]), std::chrono::month(static_cast<unsigned>(parts[1])),
                                          std::chrono::day(static_cast<unsigned>(parts[2]))};
    if (!day.ok()) return std::nullopt;
    return std::chrono::sys_days(day);
}

} // namespace

std::optional<std::chrono::sys_days> parseDay(std::string_view text, std::string_view localeName) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (auto day = isoDay(text)) return day;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (const auto style : {icu::DateFormat::kMedium, icu::DateFormat::kShort}) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, localeNamed(localeName)));
        if (!format) continue;
        format->setLenient(false);
        // A calendar day: read as midnight in UTC, as it is written.
        format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
        icu::ParsePosition position(0);
        const UDate millis = format->parse(unicode, position);
        if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) continue;
        const std::chrono::milliseconds since(static_cast<std::int64_t>(millis));
        return std::chrono::floor<std::chrono::days>(std::chrono::sys_time<std::chrono::milliseconds>(since));
    }
    return std::nullopt;
}

std::chrono::sys_seconds startOfLocalDay(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    std::tm local{};
    local.tm_year = static_cast<int>(date.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return std::chrono::sys_seconds(day);
    return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

std::chrono::sys_days today() {
    return localDay(std::chrono::system_clock::now());
}

std::chrono::sys_days localDay(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::chrono::floor<std::chrono::days>(time);
    return std::chrono::sys_days(std::chrono::year(local.tm_year + 1900) / std::chrono::month(local.tm_mon + 1) /
                                 std::chrono::day(local.tm_mday));
}

} // namespace vantrel::LocaleDate
