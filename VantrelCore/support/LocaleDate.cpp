#include "VantrelCore/support/LocaleDate.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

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
