// The router's web view services: print, PDF export, sharing and previewing
// a report, and the switch to the report builder.

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/BridgeWebView.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/Files.hpp"

#include <QList>
#include <QString>

#include <array>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

namespace {

constexpr const char* kWebViewUnavailable = "Web view unavailable";
// The report types the page writes: only these are offered to the desktop's
// opener, so a page cannot have a program or launcher run.
constexpr std::array<std::string_view, 5> kOpenableReportTypes{".doc", ".docx", ".html", ".txt", ".pdf"};

bool isOpenableReport(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view type : kOpenableReportTypes)
        if (extension == type) return true;
    return false;
}

} // namespace

std::string OrraDesktopBridgeRouter::shareFileName(const std::string& filename) {
    if (filename.empty()) return "vantrel-report.doc";
    const QString text = QString::fromUtf8(filename.data(), static_cast<qsizetype>(filename.size()));
    QString result;
    for (const uint value : text.toUcs4()) {
        const char32_t code = value;
        const bool keep = QChar::isLetterOrNumber(code) || code == U'.' || code == U'-' || code == U'_';
        if (keep)
            result += QString::fromUcs4(&code, 1);
        else
            result += QLatin1Char('-');
    }
    // Within the system's limit with its extension kept; dots alone would name
    // the folder itself or its parent.
    return vantrel::Files::proposedName(result.toStdString(), "vantrel-report.doc", vantrel::Files::kFileNameBytes);
}

void OrraDesktopBridgeRouter::printWindow(const json&, const BridgeReply& reply) {
    if (!webView) throw OrraV6ShellError::sidecarFailed(kWebViewUnavailable);
    webView->printPage([reply](BridgeWebView::PrintResult result) {
        // The user's own Cancel is no failure: the page gets null, as for a cancelled panel.
        if (result.outcome != BridgeWebView::PrintOutcome::failed)
            reply(BridgeOutcome::resolved(nullptr));
        else
            reply(BridgeOutcome::rejected(OrraV6ShellError::sidecarFailed(result.failure).what()));
    });
}

void OrraDesktopBridgeRouter::exportPdfNative(const json& args, const BridgeReply& reply) {
    if (!webView) throw OrraV6ShellError::sidecarFailed(kWebViewUnavailable);
    const std::filesystem::path path = stringArg(args, {"path"}).value_or("");
    vantrel::Files::checkChosenName(path);
    std::weak_ptr<const bool> router = lifetime_;
    webView->printToPdf([reply, path, router](std::optional<QByteArray> bytes) {
        if (!bytes) {
            reply(BridgeOutcome::rejected("The PDF could not be created."));
            return;
        }
        if (path.empty()) {
            reply(BridgeOutcome::rejected("The file name is missing."));
            return;
        }
        // Written whole or not at all: a failed export keeps an older file intact.
        BridgeFileWork::writeAtomically(path, std::move(*bytes), [reply, router](std::optional<std::string> failure) {
            if (router.expired()) return;
            reply(failure ? BridgeOutcome::rejected(std::move(*failure)) : BridgeOutcome::resolved(nullptr));
        });
    });
}

void OrraDesktopBridgeRouter::writeReportFile(std::filesystem::path file, std::string contents, const BridgeReply& reply,
                                              std::function<json()> written) {
    std::weak_ptr<const bool> router = lifetime_;
    BridgeFileWork::writeAtomically(file, std::move(contents), [router, reply, written](std::optional<std::string> failure) {
        if (router.expired()) return;
        reply(failure ? BridgeOutcome::rejected(std::move(*failure)) : BridgeOutcome::resolved(written()));
    });
}

void OrraDesktopBridgeRouter::shareReport(const json& args, const BridgeReply& reply) {
    const std::filesystem::path file = BridgeTempFolder::path() / shareFileName(stringArg(args, {"filename"}).value_or("vantrel-report.doc"));
    writeReportFile(file, stringArg(args, {"contents"}).value_or(""), reply, [this, file]() -> json {
        if (webView)
            webView->showShareMenu(file, isOpenableReport(file));
        else if (services_.openFile && isOpenableReport(file))
            services_.openFile(file);
        return nullptr;
    });
}

void OrraDesktopBridgeRouter::reportPreview(const json& args, const BridgeReply& reply) {
    const std::filesystem::path file = BridgeTempFolder::path() / "vantrel-orra-report-preview.html";
    writeReportFile(file, stringArg(args, {"contents"}).value_or(""), reply, [this, file]() -> json {
        if (services_.openFile) services_.openFile(file);
        return file.string();
    });
}

json OrraDesktopBridgeRouter::openReportBuilder(const json& args) {
    if (onOpenReportBuilder) onOpenReportBuilder(stringArg(args, {"command"}));
    return nullptr;
}

} // namespace orra
