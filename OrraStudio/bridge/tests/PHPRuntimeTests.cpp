#include "BridgeTestSupport.hpp"
#include "HttpProbe.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"
#include "VantrelCore/support/Descriptor.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/tests/ScopedEnvironment.hpp"
#include "testing/ProcessState.hpp"
#include "testing/Waiting.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace php_runtime_tests {

using namespace orra;
using orra::testing::BridgeTest;
using orra::testing::httpGet;
namespace fs = std::filesystem;

// The children of a process that have not ended.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parentOfEntry = 0;
        if (fields >> state >> parentOfEntry && parentOfEntry == parent && state != 'Z')
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

class PHPRuntime : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        ::setenv("VANTREL_V4_ROOT", webRoot().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VANTREL_V4_ROOT");
        ::unsetenv("VANTREL_PHP_BIN");
        BridgeTest::TearDown();
    }

    // How a php stand-in meets the runtime's probe of its port.
    enum class Serving {
        router,        // listens and answers the probe as the run's router does
        notListening,  // never listens
        otherSecret,   // listens, answers another secret, and ends at the next probe
    };

    // A php stand-in that records its command line and environment, serves
    // the "-S" address as told, then runs `then`.
    void fakePHP(const std::string& then, Serving serving = Serving::router) {
        const std::string mode = serving == Serving::router ? "router" : serving == Serving::notListening ? "none" : "other";
        const fs::path php = pythonScript(root / "fake-php",
            "import re, socket\n"
            "with open(" + quoted(root / "php-args.json") + ", 'w') as f:\n"
            "    try:\n"
            "        os.close(os.open('/dev/tty', os.O_RDWR)); terminal = True\n"
            "    except OSError:\n"
            "        terminal = False\n"
            "    json.dump({'argv': sys.argv[1:], 'cwd': os.getcwd(), 'desktop': os.environ.get('VANTREL_DESKTOP'),\n"
            "               'data': os.environ.get('VANTREL_DESKTOP_DATA_DIR'),\n"
            "               'workers': os.environ.get('PHP_CLI_SERVER_WORKERS'),\n"
            "               'leader': os.getsid(0) == os.getpid(), 'terminal': terminal,\n"
            "               'environment': dict(os.environ)}, f)\n"
            "host, port = sys.argv[sys.argv.index('-S') + 1].split(':')\n"
            "mode = '" + mode + "'\n"
            "if mode != 'none':\n"
            "    secret = re.search(r\"'ready:([0-9a-f]+)'\", open(sys.argv[-1]).read()).group(1)\n"
            "    server = socket.socket(); server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
            "    server.bind((host, int(port))); server.listen(8)\n"
            "    connection, _ = server.accept(); connection.recv(4096)\n"
            "    answer = secret if mode == 'router' else 'f' * len(secret)\n"
            "    connection.sendall(('HTTP/1.0 200 OK\\r\\n\\r\\nready:' + answer).encode()); connection.close()\n"
            "    if mode == 'other':\n"
            "        server.accept(); os._exit(0)\n" + then);
        ::setenv("VANTREL_PHP_BIN", php.c_str(), 1);
    }
    static std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

    // The header line of the run's credential, as the web view sends it.
    static std::string credentialOf(const OrraV4PHPRuntime& runtime) {
        return OrraV4PHPRuntime::sessionHeaderName().toStdString() + ": " + runtime.sessionToken().toStdString();
    }

    // Runs the event loop until the exit is reported (or the wait's limit).
    static std::optional<std::string> awaitExit(OrraV4PHPRuntime& runtime) {
        std::optional<std::string> reported;
        runtime.onUnexpectedExit = [&](const std::string& text) { reported = text; };
        orra::testing::waitUntil([&] { return reported.has_value(); });
        return reported;
    }
};

// The credential is a header that only the web view adds, and only to its
// own requests for the server: the cookie an earlier version set, which the
// browser also sends to every other port of 127.0.0.1, opens nothing.
TEST_F(PHPRuntime, ServesThePageOnlyWithTheRunsCredential) {
    ::setenv("VANTREL_PHP_BIN", "/usr/bin/php", 1);
    auto runtime = OrraV4PHPRuntime::start();
    const QUrl page = runtime->pageURL(QStringLiteral("start"));
    const std::string target = page.path(QUrl::FullyEncoded).toStdString() + "?" + page.query(QUrl::FullyEncoded).toStdString();
    const std::string credential = credentialOf(*runtime);

    const auto served = httpGet(page.port(), target, credential);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "step=start\ndesktop=1\ndata=" +
                               (root / "data" / "com.vantrel.orra-studio.v5-shell" / "v5-runtime").string() + "\n");
    EXPECT_EQ(httpGet(page.port(), "/api/status.json", credential).status, 200);

    for (const std::string& other : {std::string(), OrraV4PHPRuntime::sessionHeaderName().toStdString() + ": guess",
                                     "Cookie: orra_desktop_session=" + runtime->sessionToken().toStdString()}) {
        const auto refused = httpGet(page.port(), target, other);
        EXPECT_EQ(refused.status, 403) << other;
        EXPECT_EQ(refused.body.find("step="), std::string::npos);
    }

    // An answer left for the page: sent once, only with the credential, only
    // under a name of 32 hex digits.
    const std::string own = "Sec-Fetch-Site: same-origin\r\n";
    const std::string answer = OrraV4PHPRuntime::offerOnce("caf\xc3\xa9,\"x\"\r\n");
    EXPECT_EQ(answer.size(), std::string("/__orra_desktop_answer/").size() + 32);
    EXPECT_EQ(httpGet(page.port(), answer, "", own).status, 403);
    const auto sent = httpGet(page.port(), answer, credential, own);
    EXPECT_EQ(sent.status, 200);
    EXPECT_EQ(sent.body, "caf\xc3\xa9,\"x\"\r\n");
    EXPECT_EQ(httpGet(page.port(), answer, credential, own).status, 404);
    const std::string other = OrraV4PHPRuntime::offerOnce("kept");
    for (const std::string& near : {other.substr(0, other.size() - 1), other + "0", other + "/"}) {
        const auto wrong = httpGet(page.port(), near, credential, own);
        EXPECT_NE(wrong.body, "kept") << near;
    }
    EXPECT_EQ(httpGet(page.port(), other + "?x=1", credential, own).status, 200); // the query is not part of the name

    // A requested stop is never reported, and ends the server.
    const pid_t server = static_cast<pid_t>(runtime->processId());
    bool reported = false;
    runtime->onUnexpectedExit = [&](const std::string&) { reported = true; };
    runtime->stop();
    runtime->stop();
    // A report would come through the event loop once the server has ended.
    orra::testing::waitUntil([&] { return reported; }, 300);
    EXPECT_FALSE(reported);
    EXPECT_TRUE(orra::testing::waitUntil([&] { return orra::testing::processEnded(server); }));
}

// PHP's settings named by the environment (PHPRC, PHP_INI_SCAN_DIR) and
// pointing at folders another account writes bring no code into the server:
// their prepended script never runs, and the page is served as without them.
TEST_F(PHPRuntime, PHPSettingsOfTheEnvironmentBringNoCodeIn) {
    ::setenv("VANTREL_PHP_BIN", "/usr/bin/php", 1);
    const fs::path planted = root / "planted";
    write(planted / "prepend.php", "<?php file_put_contents(" + quoted(root / "mark") + ", 'ran');");
    const std::string prepend = "auto_prepend_file=" + (planted / "prepend.php").string() + "\n";
    write(planted / "php.ini", prepend);
    write(planted / "conf.d" / "99-planted.ini", prepend);
    for (const auto& [variable, value] : {std::pair{"PHPRC", planted}, std::pair{"PHP_INI_SCAN_DIR", planted / "conf.d"}}) {
        SCOPED_TRACE(variable);
        fs::remove(root / "mark");
        vantrel::testing::ScopedEnvironment set(variable, value.c_str());
        auto runtime = OrraV4PHPRuntime::start();
        const QUrl page = runtime->pageURL(QStringLiteral("start"));
        const auto served = httpGet(page.port(),
                                    page.path(QUrl::FullyEncoded).toStdString() + "?" + page.query(QUrl::FullyEncoded).toStdString(),
                                    credentialOf(*runtime));
        EXPECT_EQ(served.status, 200);
        EXPECT_TRUE(served.body.starts_with("step=start\n")) << served.body;
        runtime->stop();
        EXPECT_FALSE(fs::exists(root / "mark"));
    }
}

// OpenSSL's and the conversion modules' variables naming another account's
// files bring no code into the server: PHP starts OpenSSL at once, and the provider a planted
// configuration names never runs, since the server receives none of them
// (what it keeps of the environment reaches it as before). The web root is a
// copy here, as the planted library leaves its mark in the working folder.
TEST_F(PHPRuntime, OpenSSLVariablesBringNoCodeIntoTheServer) {
    const fs::path configuration = plantedOpenSSLConfiguration();
    vantrel::testing::ScopedEnvironment conf("OPENSSL_CONF", configuration.c_str());
    vantrel::testing::ScopedEnvironment modules("OPENSSL_MODULES", configuration.parent_path().c_str());
    vantrel::testing::ScopedEnvironment engines("OPENSSL_ENGINES", configuration.parent_path().c_str());
    // The C library's conversion modules are named the same way.
    vantrel::testing::ScopedEnvironment conversions("GCONV_PATH", configuration.parent_path().c_str());
    vantrel::testing::ScopedEnvironment kept("ORRA_TEST_KEPT", "kept");
    {
        fakePHP("time.sleep(30)\n");
        auto runtime = OrraV4PHPRuntime::start();
        std::ifstream in(root / "php-args.json");
        const nlohmann::json environment = nlohmann::json::parse(in)["environment"];
        for (const char* withheld : {"OPENSSL_CONF", "OPENSSL_MODULES", "OPENSSL_ENGINES", "GCONV_PATH"})
            EXPECT_FALSE(environment.contains(withheld)) << withheld;
        EXPECT_EQ(environment.value("ORRA_TEST_KEPT", ""), "kept");
        runtime->stop();
    }
    const fs::path web = root / "webroot";
    fs::copy(webRoot(), web, fs::copy_options::recursive);
    vantrel::testing::ScopedEnvironment served("VANTREL_V4_ROOT", web.c_str());
    vantrel::testing::ScopedEnvironment php("VANTREL_PHP_BIN", "/usr/bin/php");
    auto runtime = OrraV4PHPRuntime::start();
    const QUrl page = runtime->pageURL(QStringLiteral("start"));
    const auto answer = httpGet(page.port(),
                                page.path(QUrl::FullyEncoded).toStdString() + "?" + page.query(QUrl::FullyEncoded).toStdString(),
                                credentialOf(*runtime));
    EXPECT_EQ(answer.status, 200);
    runtime->stop();
    EXPECT_FALSE(fs::exists(web / "planted-library-ran"));
}

// The browser carries the run's credential along a redirect, so the server
// answers a redirect only when it stays on its own origin: every other
// target, however it is spelt, is refused with 403 and no Location.
TEST_F(PHPRuntime, RedirectsStayOnTheServersOrigin) {
    ::setenv("VANTREL_PHP_BIN", "/usr/bin/php", 1);
    auto runtime = OrraV4PHPRuntime::start();
    const int port = runtime->baseURL().port();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    const std::string other = "127.0.0.1:" + std::to_string(port == 65535 ? port - 1 : port + 1);
    const std::vector<std::pair<std::string, bool>> cases{
        {"/orrastudioV4.php?step=start", true},
        {"orrastudioV4.php", true},
        {"../api/status.json", true},
        {"?step=next", true},
        {origin, true},
        {origin + "/api/status.json", true},
        {"http://" + other + "/", false},
        {"//" + other + "/", false},
        {"/\\" + other + "/", false},
        {"\\\\" + other + "/", false},
        {"/\t/" + other + "/", false},
        {origin + "@" + other + "/", false},
        {origin + "0/", false},
        {"HTTP://" + other + "/", false},
        {"https://example.org/", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [target, stays] : cases) {
        SCOPED_TRACE(target);
        const auto reply = httpGet(port, "/redirect.php?to=" + QUrl::toPercentEncoding(QString::fromStdString(target)).toStdString(),
                                   credentialOf(*runtime));
        EXPECT_EQ(reply.status, stays ? 307 : 403);
        EXPECT_EQ(reply.head.find("\r\nLocation: " + target + "\r\n") != std::string::npos, stays) << reply.head;
        if (!stays) {
            EXPECT_EQ(reply.head.find("Location"), std::string::npos) << reply.head;
        }
    }
}

// Answers go to the workspace's own page only: a request with the credential
// that the browser says comes from another page (of another port on
// 127.0.0.1, say) neither gets nor removes the answer.
// An answer is removed as its sending starts, so a broken transfer leaves
// nothing behind, and a write that fails (a full disk) leaves no file.
TEST_F(PHPRuntime, AnswersGoOnlyToTheOwnPageAndNeverOutliveTheirUse) {
    ::setenv("VANTREL_PHP_BIN", "/usr/bin/php", 1);
    auto runtime = OrraV4PHPRuntime::start();
    const int port = runtime->baseURL().port();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    const std::string credential = credentialOf(*runtime);
    const auto answerFiles = [] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(BridgeTempFolder::path()))
            if (entry.path().filename().string().starts_with("answer-")) files.push_back(entry.path());
        return files;
    };
    ASSERT_TRUE(answerFiles().empty());

    // What a browser sends with each request (the engine's fetch of a same-
    // origin answer carries no Origin and the page as its Referer).
    const std::string foreign = "http://127.0.0.1:" + std::to_string(port == 65535 ? port - 1 : port + 1);
    struct Case {
        const char* label;
        std::string headers;
        int status;
    };
    const std::vector<Case> cases{
        {"a page of another port", "Sec-Fetch-Site: same-site\r\nReferer: " + foreign + "/\r\n", 403},
        {"a page of another site", "Sec-Fetch-Site: cross-site\r\nOrigin: http://example.org\r\n", 403},
        {"no fetch metadata", "", 403},
        {"another origin in Origin", "Sec-Fetch-Site: same-origin\r\nOrigin: " + foreign + "\r\n", 403},
        {"another origin in Referer", "Sec-Fetch-Site: same-origin\r\nReferer: " + foreign + "/x\r\n", 403},
        {"the workspace's own page",
         "Sec-Fetch-Site: same-origin\r\nReferer: " + origin + "/orrastudioV4.php?step=start\r\n", 200},
    };
    const std::string answer = OrraV4PHPRuntime::offerOnce("the answer");
    for (const Case& c : cases) {
        const auto reply = httpGet(port, answer, credential, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.label;
        EXPECT_EQ(reply.body == "the answer", c.status == 200) << c.label;
        EXPECT_EQ(answerFiles().size(), c.status == 200 ? 0u : 1u) << c.label;
    }

    // A transfer broken after its first bytes leaves no file.
    const std::string large = OrraV4PHPRuntime::offerOnce(std::string(8u << 20, 'x'));
    {
        vantrel::Descriptor connection = orra::testing::httpRequest(port, large, credential, "Sec-Fetch-Site: same-origin\r\n");
        std::string head;
        char buffer[4096];
        ssize_t n;
        while (head.find("\r\n\r\nx") == std::string::npos && (n = ::read(connection.get(), buffer, sizeof buffer)) > 0)
            head.append(buffer, static_cast<std::size_t>(n));
        ASSERT_NE(head.find("200 OK"), std::string::npos) << head.substr(0, 200);
        EXPECT_TRUE(answerFiles().empty());
    }
    EXPECT_EQ(httpGet(port, large, credential, "Sec-Fetch-Site: same-origin\r\n").status, 404);

    // A write that fails half-way (the file size limit stands in for a full
    // disk) leaves no part of the answer.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(OrraV4PHPRuntime::offerOnce(std::string(4u << 20, 'y')), vantrel::FileWriteError);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_TRUE(answerFiles().empty());
}

// The server runs workers: a page request that takes its time (here: until
// the test lets it go) holds up no answer the page fetches meanwhile. The
// workers end with the server, when it is stopped and when it is killed.
TEST_F(PHPRuntime, ASlowPageRequestHoldsUpNoAnswer) {
    ::setenv("VANTREL_PHP_BIN", "/usr/bin/php", 1);
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "stopped");
        auto runtime = OrraV4PHPRuntime::start();
        const int port = runtime->baseURL().port();
        const std::string credential = credentialOf(*runtime);
        const fs::path started = root / "started", release = root / "release";
        fs::remove(started);
        fs::remove(release);
        vantrel::Descriptor held = orra::testing::httpRequest(
            port, "/hold.php?started=" + started.string() + "&until=" + release.string(), credential);
        ASSERT_TRUE(orra::testing::waitUntil([&] { return fs::exists(started); }));

        const std::string answer = OrraV4PHPRuntime::offerOnce("not held up");
        const auto sent = httpGet(port, answer, credential, "Sec-Fetch-Site: same-origin\r\n");
        EXPECT_EQ(sent.status, 200);
        EXPECT_EQ(sent.body, "not held up");
        write(release, "");
        std::string reply;
        char buffer[4096];
        for (ssize_t n; (n = ::read(held.get(), buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
        EXPECT_TRUE(reply.ends_with("\r\n\r\nreleased")) << reply;

        const pid_t server = static_cast<pid_t>(runtime->processId());
        const std::vector<pid_t> workers = childrenOf(server);
        EXPECT_EQ(workers.size(), 4u);
        if (killed) {
            bool reported = false;
            runtime->onUnexpectedExit = [&](const std::string&) { reported = true; };
            ::kill(server, SIGKILL);
            EXPECT_TRUE(orra::testing::waitUntil([&] { return reported; }));
        } else {
            runtime->stop();
        }
        for (const pid_t worker : workers) EXPECT_TRUE(orra::testing::waitUntil([&] { return orra::testing::processEnded(worker); }));
    }
}

TEST_F(PHPRuntime, StartsPHPWithItsCommandLineAndEnvironment) {
    fakePHP("time.sleep(30)\n");
    auto runtime = OrraV4PHPRuntime::start();
    std::ifstream in(root / "php-args.json");
    const nlohmann::json seen = nlohmann::json::parse(in);
    const std::string port = std::to_string(runtime->baseURL().port());
    ASSERT_EQ(seen["argv"].size(), 9u);
    EXPECT_EQ(seen["argv"][0], "-d");
    EXPECT_EQ(seen["argv"][1], "pcre.jit=0");
    // A request's text as large as the bridge takes may be left with it.
    EXPECT_EQ(seen["argv"][2], "-d");
    EXPECT_EQ(seen["argv"][3], "post_max_size=64M");
    EXPECT_EQ(seen["argv"][4], "-S");
    EXPECT_EQ(seen["argv"][5], "127.0.0.1:" + port);
    EXPECT_EQ(seen["argv"][6], "-t");
    EXPECT_EQ(seen["argv"][7], webRoot().string());
    EXPECT_TRUE(seen["argv"][8].get<std::string>().ends_with(".php"));
    EXPECT_EQ(seen["cwd"], webRoot().string());
    EXPECT_EQ(seen["desktop"], "1");
    // Workers of its own, in a job of its own that ends with it.
    EXPECT_EQ(seen["workers"], "4");
    EXPECT_EQ(seen["leader"], true);
    EXPECT_EQ(seen["terminal"], true);
    EXPECT_EQ(runtime->baseURL().toString().toStdString(), "http://127.0.0.1:" + port);
    // A stop waits a bounded time, then kills.
    runtime->stop();
}

// An exit nobody asked for is reported with its status or signal and the
// last line of the error output, as a failed start is: never the server's own
// log of the requests it served (whose paths are no part of a report), and
// never more than 300 characters of one line.
TEST_F(PHPRuntime, ReportsAnUnexpectedExitWithHowItEnded) {
    // The server's log of one request, as php 8.2 writes it with and without workers.
    const std::string served = "'[Mon Dec 14 21:33:30 2026] 127.0.0.1:51636 Accepted\\n"
                               "[1796] [Mon Dec 14 21:33:30 2026] 127.0.0.1:51636 [200]: GET /orrastudioV4.php?step=report&project_id=7\\n"
                               "[Mon Dec 14 21:33:30 2026] 127.0.0.1:51636 Closing\\n'";
    const std::string banner = "'[Mon Dec 14 21:33:30 2026] PHP 8.2.36 Development Server (http://127.0.0.1:8000) started\\n'";
    // An error line of 13 bytes, then the server's log of exactly `size` bytes.
    const auto errorThenLog = [](int size) {
        return "line = '[Mon Dec 14 21:33:30 2026] 127.0.0.1:51636 Accepted\\n'\n"
               "head = '[Mon Dec 14 21:33:30 2026] 127.0.0.1:51636 [200]: GET /'\n"
               "n = (" + std::to_string(size) + " - 200) // len(line)\n"
               "rest = " + std::to_string(size) + " - n * len(line)\n"
               "sys.stderr.write('x\\n' * 3000 + 'Fatal: early\\n' + head + 'p' * (rest - len(head) - 1) + '\\n' + line * n)\n"
               "sys.stderr.flush(); os._exit(70)\n";
    };
    struct Case {
        std::string then;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"os._exit(255)\n", "PHP exited with status 255."},
        // The last 4,096 bytes are kept: the error line just fits, or its first byte is cut away.
        {errorThenLog(4096 - 13), "PHP exited with status 70: Fatal: early"},
        {errorThenLog(4096 - 12), "PHP exited with status 70."},
        {"sys.stderr.write('Fatal: no router\\n\\n\\n'); sys.stderr.flush(); os._exit(1)\n",
         "PHP exited with status 1: Fatal: no router"},
        // More than the 4,096 bytes kept, the error before the log of later requests.
        {"sys.stderr.write(" + banner + " + ('x' * 99 + '\\n') * 60 + '[Mon Dec 14 21:33:30 2026] PHP Fatal error:  "
         "Allowed memory size exhausted\\n' + " + served + " * 12); sys.stderr.flush(); os._exit(70)\n",
         "PHP exited with status 70: [Mon Dec 14 21:33:30 2026] PHP Fatal error:  Allowed memory size exhausted"},
        {"sys.stderr.write(" + banner + " + " + served + " * 40); sys.stderr.flush(); os.kill(os.getpid(), 9)\n",
         "PHP was ended by signal 9."},
        {"sys.stderr.write('a' * 100000 + '\\nFatal: tail end\\n'); sys.stderr.flush(); os._exit(1)\n",
         "PHP exited with status 1: Fatal: tail end"},
        {"sys.stderr.write('Fatal: ' + '\\u00e9' * 1000 + '\\n'); sys.stderr.flush(); os._exit(1)\n",
         "PHP exited with status 1: Fatal: " + [] {
             std::string cut;
             for (int i = 0; i < 293; ++i) cut += "\u00e9";
             return cut + "\u2026";
         }()},
        // 4,096 bytes kept: the cut leaves half of a two-byte character in front.
        {"sys.stderr.buffer.write(('\\u00e9' * 3000).encode()[1:] + b'x' * 1); sys.stderr.flush(); os._exit(2)\n",
         "PHP exited with status 2."},
    };
    for (const Case& c : cases) {
        fakePHP(c.then);
        auto runtime = OrraV4PHPRuntime::start();
        EXPECT_EQ(awaitExit(*runtime), c.expected) << c.then;
        // Stopping a server that has already exited changes nothing else.
        runtime->stop();
    }
}

// The start fails at once, with the sentence of a server that did not open
// and why, when the server ends before it serves (its exit status and the
// last line of its error output), when another process listens on the port
// (which is never sent a request, so never the run's credential), and when
// the server does not answer as the run's router.
TEST_F(PHPRuntime, TheStartTakesOnlyItsOwnServer) {
    // A listener of this test's own on the port the runtime is handed.
    vantrel::Descriptor foreign(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(foreign.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(foreign.get(), 8), 0);
    ASSERT_EQ(::getsockname(foreign.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t taken = ntohs(address.sin_port);
    const std::string held = "another program is listening on port " + std::to_string(taken) + ".";

    struct Case {
        const char* label;
        const char* php; // empty: the stand-in
        Serving serving;
        std::string then;
        bool onTakenPort;
        std::string reason; // what follows "Server did not open on 127.0.0.1:<port>: "
    };
    const std::vector<Case> cases{
        {"ends without listening", "", Serving::notListening, "os._exit(0)\n", false, "PHP exited with status 0."},
        {"ends with an error", "", Serving::notListening,
         "sys.stderr.write('PHP Warning: first\\nFailed to listen (reason: none left)\\n\\n'); sys.stderr.flush(); "
         "os._exit(3)\n",
         false, "PHP exited with status 3: Failed to listen (reason: none left)"},
        {"killed", "", Serving::notListening, "os.kill(os.getpid(), 9)\n", false, "PHP was ended by signal 9."},
        {"another process listens, the server waits", "", Serving::notListening, "time.sleep(30)\n", true, held},
        {"another process listens, php cannot bind", "/usr/bin/php", Serving::router, "", true, held},
        {"answers another secret", "", Serving::otherSecret, "", false, "PHP exited with status 0."},
    };
    const std::string failed = "PHP runtime failed: Server did not open on 127.0.0.1:";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (*c.php) ::setenv("VANTREL_PHP_BIN", c.php, 1);
        else fakePHP(c.then, c.serving);
        try {
            auto runtime = c.onTakenPort ? OrraV4PHPRuntime::start(taken) : OrraV4PHPRuntime::start();
            ADD_FAILURE() << "started on " << runtime->baseURL().toString().toStdString();
        } catch (const OrraV6ShellError& error) {
            EXPECT_EQ(error.errorCase(), OrraV6ShellError::Case::phpRuntimeFailed);
            const std::string message = error.what();
            ASSERT_TRUE(message.starts_with(failed)) << message;
            const std::size_t portEnd = message.find_first_not_of("0123456789", failed.size());
            if (c.onTakenPort) {
                EXPECT_EQ(message.substr(failed.size(), portEnd - failed.size()), std::to_string(taken));
            }
            EXPECT_EQ(message.substr(portEnd), ": " + c.reason);
        }
        pollfd waiting{foreign.get(), POLLIN, 0};
        EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the foreign listener was sent a connection";
    }
}

TEST_F(PHPRuntime, PageAddresses) {
    fakePHP("time.sleep(30)\n");
    auto runtime = OrraV4PHPRuntime::start();
    const std::string base = runtime->baseURL().toString().toStdString();
    struct Case {
        QString step;
        std::optional<QString> project;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"start", std::nullopt, "/orrastudioV4.php?step=start#step=start"},
        {"interpret", std::nullopt, "/orrastudioV4.php?step=interp#step=interp"},
        {"report", QStringLiteral("7"), "/orrastudioV4.php?step=report&project_id=7#step=report"},
        {"report", QStringLiteral("   "), "/orrastudioV4.php?step=report#step=report"},
        {"report", QStringLiteral(" 7 "), "/orrastudioV4.php?step=report&project_id=%207%20#step=report"},
        {"a&b", QStringLiteral("x=y"), "/orrastudioV4.php?step=a%26b&project_id=x%3Dy#step=a&b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime->pageURL(c.step, c.project).toString(QUrl::FullyEncoded).toStdString(), base + c.expected)
            << c.step.toStdString();
    }
}

} // namespace php_runtime_tests
