#pragma once

// What the interpreters the application runs for the web application (PHP's
// server, the Python statistics engine) never receive of the application's
// environment, beyond what each one's own start leaves out (PHPRC and
// PHP_INI_SCAN_DIR; every PYTHON* variable through -I). Each of these names a
// file or folder from which a library loads code: OpenSSL as it starts (a
// configuration with `module = …` and `activate = 1`, provider and engine
// libraries), the C library's character conversion (GCONV_PATH: a
// "gconv-modules" list naming a module for an encoding, loaded by the first
// iconv of it). PHP starts OpenSSL at once, Python with hashlib or ssl, and
// both convert encodings on request, so another account's file named there
// would run inside them as the user. The application itself keeps them: for
// its own work they are the user's search variables of the system's
// libraries, as PATH or QT_PLUGIN_PATH are of theirs.

#include <array>
#include <string_view>

namespace orra::InterpreterEnvironment {

inline constexpr std::array<std::string_view, 4> kWithheld{"OPENSSL_CONF", "OPENSSL_MODULES", "OPENSSL_ENGINES",
                                                          "GCONV_PATH"};

} // namespace orra::InterpreterEnvironment
