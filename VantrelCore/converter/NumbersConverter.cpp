// vantrel-numbers-converter: converts the first sheet of a Numbers document
// to CSV text with the SheetJS script, in a JavaScriptCore context of its own
// with no host bindings. The engine runs it as a child process, so a document
// that makes the script run away costs this process, never the application:
// the engine watches its memory and time and kills it past its limits.
//
// Usage: vantrel-numbers-converter SCRIPT CPU_SECONDS < document
// Standard output: "C" and the CSV text; "E" and the text of the exception the
// script threw (or "no output"); "U" when the script or the engine cannot
// start. CPU_SECONDS caps its processor time should the engine not be there
// to stop it, and it ends with the process that started it.

#include "VantrelCore/support/Base64.hpp"

#include <JavaScriptCore/JavaScript.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The conversion: the first sheet's CSV text with the library's default
// options, every row as wide as the sheet, so that the import finds the
// header as the XLSX road finds a sheet's (a row of one value stays a row of
// the sheet's width, a title or a header naming only its first column). Its
// numbers are written with 15 significant digits, as many as a double holds
// for any decimal: the default General format keeps 11, writing a 14-digit
// id as 1.23457E+13 and cutting fractions, where the XLSX road reads the
// value stored; 15 rather than 17, so the noise of the library's reading of
// Numbers' decimal values (2 read as 1.9999999999999998) is not written.
constexpr std::string_view kConversion =
    "(function () {\n"
    "    var wb = XLSX.read(vNumbersB64, { type: 'base64' });\n"
    "    var name = wb.SheetNames[0];\n"
    "    if (!name) return '';\n"
    "    var ws = wb.Sheets[name];\n"
    "    for (var key in ws) {\n"
    "        var cell = ws[key];\n"
    "        if (key.charAt(0) !== '!' && cell && cell.t === 'n' && isFinite(cell.v))\n"
    "            cell.w = String(Number(cell.v.toPrecision(15)));\n"
    "    }\n"
    "    return XLSX.utils.sheet_to_csv(ws);\n"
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
JSString jsString(std::string_view text) { return JSString(JSStringCreateWithUTF8CString(std::string(text).c_str())); }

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

int answer(char status, std::string_view text) {
    std::fwrite(&status, 1, 1, stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Standard input to its end.
std::string readAll(int fd) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vantrel-numbers-converter SCRIPT CPU_SECONDS < document\n", stderr);
        return 2;
    }
    // Ends with the engine; and on its own after its share of processor time.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;
    const rlim_t seconds = std::strtoul(argv[2], nullptr, 10);
    const rlimit cpu{seconds, seconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);

    // The engine has checked that the script is UTF-8 text without NUL bytes.
    std::ifstream file(argv[1], std::ios::binary);
    std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file) return answer('U', {});
    std::string document = readAll(STDIN_FILENO);

    JSContext context(JSGlobalContextCreate(nullptr));
    if (!context) return answer('U', {});

    std::optional<std::string> exceptionSlot;
    evaluate(context.get(), "var window = this; var global = this;", exceptionSlot);
    evaluate(context.get(), script, exceptionSlot);
    if (exceptionSlot) return answer('E', *exceptionSlot);

    JSString name = jsString("vNumbersB64");
    JSString encoded = jsString(vantrel::base64::encode(document));
    std::string().swap(document);
    JSObjectSetProperty(context.get(), JSContextGetGlobalObject(context.get()), name.get(),
                        JSValueMakeString(context.get(), encoded.get()), kJSPropertyAttributeNone, nullptr);
    encoded.reset();

    JSValueRef result = evaluate(context.get(), kConversion, exceptionSlot);
    if (exceptionSlot) return answer('E', *exceptionSlot);
    if (result != nullptr && !JSValueIsUndefined(context.get(), result))
        if (std::optional<std::string> csv = stringForm(context.get(), result); csv && *csv != "undefined")
            return answer('C', *csv);
    return answer('E', "no output");
}
