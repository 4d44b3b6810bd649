#include "VantrelCore/import/NumbersImporter.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"

#include <JavaScriptCore/JavaScript.h>

#include <cstdlib>
#include <memory>
#include <vector>

#ifndef VANTREL_RESOURCE_DIR
#define VANTREL_RESOURCE_DIR "resources"
#endif

namespace vantrel {

NumbersImportError NumbersImportError::cannotParse(const std::string& detail) {
    return {Case::cannotParse, "This Numbers file could not be read (" + detail +
                                   "). Export it as CSV or Excel from Numbers and import that instead."};
}

NumbersImportError NumbersImportError::converterUnavailable() {
    return {Case::converterUnavailable, "The Numbers converter could not start. Export the file as CSV or Excel from "
                                        "Numbers and import that instead."};
}

NumbersImportError NumbersImportError::emptyDocument() {
    return {Case::emptyDocument,
            "The Numbers file has no table data. Check that the first sheet contains a table with your data."};
}

namespace NumbersImporter {

namespace {

constexpr std::string_view kConversion = "(function () {\n"
                                         "    var wb = XLSX.read(vNumbersB64, { type: 'base64' });\n"
                                         "    var name = wb.SheetNames[0];\n"
                                         "    if (!name) return '';\n"
                                         "    return XLSX.utils.sheet_to_csv(wb.Sheets[name]);\n"
                                         "})();";

struct StringDeleter {
    void operator()(OpaqueJSString* s) const { JSStringRelease(s); }
};
using JSString = std::unique_ptr<OpaqueJSString, StringDeleter>;

struct ContextDeleter {
    void operator()(OpaqueJSContext* c) const { JSGlobalContextRelease(c); }
};
using JSContext = std::unique_ptr<OpaqueJSContext, ContextDeleter>;

// Text without a terminating NUL in the middle: JavaScriptCore reads C strings.
JSString jsString(std::string_view text) {
    return JSString(JSStringCreateWithUTF8CString(std::string(text).c_str()));
}

std::string utf8(JSStringRef string) {
    std::vector<char> buffer(JSStringGetMaximumUTF8CStringSize(string));
    const std::size_t written = JSStringGetUTF8CString(string, buffer.data(), buffer.size());
    return std::string(buffer.data(), written > 0 ? written - 1 : 0);
}

// The string form of a value; absent when it has none (its conversion throws).
std::optional<std::string> stringForm(JSContextRef context, JSValueRef value) {
    if (value == nullptr) return std::nullopt;
    JSValueRef exception = nullptr;
    JSString string(JSValueToStringCopy(context, value, &exception));
    if (!string || exception != nullptr) return std::nullopt;
    return utf8(string.get());
}

// Runs a script; a thrown exception replaces the text in the slot (or clears
// it when the exception has no string form).
JSValueRef evaluate(JSContextRef context, std::string_view script, std::optional<std::string>& exceptionSlot) {
    JSString source = jsString(script);
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(context, source.get(), nullptr, nullptr, 1, &exception);
    if (exception != nullptr) exceptionSlot = stringForm(context, exception);
    return result;
}

} // namespace

std::filesystem::path scriptLocation() {
    if (const char* overridden = std::getenv(kScriptOverrideVariable)) return overridden;
    return std::filesystem::path(VANTREL_RESOURCE_DIR) / "sheetjs" / "xlsx.full.min.js";
}

std::string convertToCSV(std::string_view documentBytes) {
    std::string script;
    try {
        script = Files::readAll(scriptLocation());
    } catch (const FileReadError&) {
        throw NumbersImportError::converterUnavailable();
    }
    if (!text::isValidUTF8(script) || script.find('\0') != std::string::npos)
        throw NumbersImportError::converterUnavailable();

    // A context of its own with nothing of the host's in it.
    JSContext context(JSGlobalContextCreate(nullptr));
    if (!context) throw NumbersImportError::converterUnavailable();

    std::optional<std::string> exceptionSlot;
    evaluate(context.get(), "var window = this; var global = this;", exceptionSlot);
    evaluate(context.get(), script, exceptionSlot);
    if (exceptionSlot) throw NumbersImportError::cannotParse(*exceptionSlot);

    JSString name = jsString("vNumbersB64");
    JSString encoded = jsString(base64::encode(documentBytes));
    JSObjectSetProperty(context.get(), JSContextGetGlobalObject(context.get()), name.get(),
                        JSValueMakeString(context.get(), encoded.get()), kJSPropertyAttributeNone, nullptr);

    JSValueRef result = evaluate(context.get(), kConversion, exceptionSlot);
    if (exceptionSlot) throw NumbersImportError::cannotParse(*exceptionSlot);
    if (result != nullptr && !JSValueIsUndefined(context.get(), result)) {
        if (std::optional<std::string> csv = stringForm(context.get(), result); csv && *csv != "undefined") return *csv;
    }
    throw NumbersImportError::cannotParse("no output");
}

ImportedDataset importNumbers(const std::filesystem::path& from) {
    std::string csv = convertToCSV(Files::readAll(from));
    if (text::trimmedView(csv).empty()) throw NumbersImportError::emptyDocument();
    return CSVImporter::importCSV(from.filename().string(), std::move(csv));
}

} // namespace NumbersImporter
} // namespace vantrel
