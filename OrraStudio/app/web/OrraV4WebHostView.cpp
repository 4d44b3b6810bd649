#include "OrraStudio/app/web/OrraV4WebHostView.hpp"

#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"
#include "OrraStudio/state/FileDialogs.hpp"
#include "OrraStudio/state/PostToThread.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QThread>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <set>

namespace orra {

namespace {

QString originOf(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host() +
           (url.port() >= 0 ? QStringLiteral(":") + QString::number(url.port()) : QString());
}

QByteArray newToken() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// The characters of a request's message read as it arrives, for its id and
// command (BridgeProtocol::heading).
constexpr qsizetype kHeadingCharacters = 512;

// The posted request; none for anything that is no request, and for a
// message that could not be read at all (no memory left for it), so that the
// requests behind it still run.
std::optional<BridgeProtocol::Request> readRequest(const QString& message, const std::string& token) {
    try {
        const QByteArray bytes = message.toUtf8();
        return BridgeProtocol::parseRequest(std::string_view(bytes.constData(), bytes.size()), token);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the value's JSON text may reach the size that leaves the channel
// (BridgeProtocol::fetchedAnswerBytes): a walk that stops as soon as it
// knows, so a small value costs what it holds. It only decides where the
// answer is prepared; the prepared text decides how it travels.
bool mayBeFetched(const nlohmann::json& value) {
    std::size_t bytes = 0;
    std::vector<const nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        const nlohmann::json& next = *pending.back();
        pending.pop_back();
        if (next.is_string()) {
            bytes += next.get_ref<const std::string&>().size() + 2;
        } else if (next.is_object()) {
            for (const auto& [key, member] : next.items()) {
                bytes += key.size() + 4;
                pending.push_back(&member);
            }
        } else if (next.is_array()) {
            for (const nlohmann::json& element : next) pending.push_back(&element);
        } else {
            bytes += 2;
        }
        if (bytes >= BridgeProtocol::fetchedAnswerBytes / 2) return true;
    }
    return false;
}

// The answer's message for the channel. With `offer`, a value of
// BridgeProtocol::fetchedAnswerBytes or more goes to the page through its own
// server (BridgeProtocol) and the message only names it. Any thread.
std::string answerMessage(const std::string& id, const BridgeOutcome& outcome, bool offer) {
    const nlohmann::json& value = outcome.value;
    if (outcome.ok && offer && (value.is_string() || value.is_array() || value.is_object())) {
        std::string dumped;
        if (!value.is_string()) dumped = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::string& bytes = value.is_string() ? value.get_ref<const std::string&>() : dumped;
        if (bytes.size() >= BridgeProtocol::fetchedAnswerBytes) {
            try {
                return BridgeProtocol::fetchedAnswerMessage(id, OrraV4PHPRuntime::offerOnce(bytes), !value.is_string());
            } catch (const std::exception&) {
                // No room for the file: the channel carries it after all.
            }
        }
    }
    return BridgeProtocol::answerMessage(id, outcome.ok, value, outcome.message);
}

QString channelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Catches a new window's first address and hands it to the opener instead
// of showing it.
class PopupCatcher : public QWebEnginePage {
public:
    PopupCatcher(QWebEngineProfile* profile, OrraV4WebHostView& view) : QWebEnginePage(profile, &view), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (!handled_) {
            handled_ = true;
            view_.openExternally(url);
            deleteLater();
        }
        return false;
    }

private:
    OrraV4WebHostView& view_;
    bool handled_ = false;
};

// Adds the run's credential header to the requests for the server's origin
// that the workspace's own documents (or the view itself) make, and to no
// other: a page of another origin, another port of 127.0.0.1 that the
// workspace frames among them, never receives it, and its requests for the
// server are refused without it.
class ServerCredential : public QWebEngineUrlRequestInterceptor {
public:
    ServerCredential(const OrraV4PHPRuntime& runtime, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), origin_(originOf(runtime.baseURL())), token_(runtime.sessionToken()) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (originOf(info.requestUrl()) != origin_) return;
        const QUrl initiator = info.initiator();
        if (!initiator.isEmpty() && originOf(initiator) != origin_) return;
        info.setHttpHeader(OrraV4PHPRuntime::sessionHeaderName(), token_);
    }

private:
    QString origin_;
    QByteArray token_;
};

} // namespace

class OrraV4WebHostView::StackHold {
public:
    explicit StackHold(OrraV4WebHostView& view) : view_(&view) { ++view.holds_; }
    ~StackHold() {
        if (!view_) return;
        --view_->holds_;
        view_->goIfDone();
    }
    StackHold(const StackHold&) = delete;
    StackHold& operator=(const StackHold&) = delete;

private:
    QPointer<OrraV4WebHostView> view_;
};

// A request given to the router, until it is answered or its reply is
// dropped unanswered.
class OrraV4WebHostView::Unanswered {
public:
    explicit Unanswered(OrraV4WebHostView& view) : view_(&view) { ++view.unanswered_; }
    // A reply dropped unanswered (its job stopped) may go on a worker: the
    // end is told on the main thread.
    ~Unanswered() {
        if (done_) return;
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || QThread::currentThread() == application->thread()) {
            answered();
            return;
        }
        postToThreadOf(application, [view = view_] {
            if (!view) return;
            --view->unanswered_;
            view->goIfDone();
        });
    }
    Unanswered(const Unanswered&) = delete;
    Unanswered& operator=(const Unanswered&) = delete;
    // On the main thread, where the router answers.
    void answered() {
        if (std::exchange(done_, true) || !view_) return;
        --view_->unanswered_;
        view_->goIfDone();
    }

private:
    QPointer<OrraV4WebHostView> view_; // read on a worker only to be copied
    bool done_ = false;
};

// A request the page posted, from its first message until the router is given it.
struct OrraV4WebHostView::PostedRequest {
    enum class Stage {
        reading,   // its message is being read
        announced, // its text is on its way (to the page's server, or over the channel)
        taking,    // its text is being taken from the page's server and read
        ready,     // read: given to the router in its turn
    };
    Stage stage = Stage::reading;
    // The number of the page's document that sent it (documents_ then).
    int document = 0;
    // From its message's first characters, as it arrived; empty: not known.
    std::string id, command;
    std::optional<BridgeProtocol::Request> request; // once read; none: dropped
};

// The page: keeps the top document on the server's origin, turns new
// windows into openings, and answers file inputs with the open panel.
class OrraWebPage : public QWebEnginePage {
public:
    OrraWebPage(OrraV4WebHostView& view, QString origin)
        : QWebEnginePage(OrraV4WebHostView::profile(), &view), view_(view), origin_(std::move(origin)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame || originOf(url) == origin_) return true;
        view_.openExternally(url);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new PopupCatcher(profile(), view_); }
    // The page's questions; a guarded page's leave question comes as a confirm.
    void javaScriptAlert(const QUrl&, const QString& message) override { view_.askPage(message, nullptr, false); }
    bool javaScriptConfirm(const QUrl&, const QString& message) override {
        return view_.askPage(message, nullptr, true);
    }
    bool javaScriptPrompt(const QUrl&, const QString& message, const QString& given, QString* result) override {
        QString text = given;
        if (!view_.askPage(message, &text, true)) return false;
        if (result) *result = text;
        return true;
    }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList&, const QStringList&) override {
        if (!view_.platform_.dialogs) return {};
        OrraV4WebHostView::StackHold hold(view_);
        OpenPanelRequest request;
        request.allowedExtensions = {"csv", "txt", "json", "tsv", "xlsx", "xls", "sav", "dta"};
        request.allowsMultipleSelection = mode == FileSelectOpenMultiple;
        QStringList chosen;
        if (auto items = view_.platform_.dialogs->chooseItemsToOpen(request)) {
            for (const auto& item : *items) chosen << QString::fromStdString(item.string());
            if (!request.allowsMultipleSelection && chosen.size() > 1) chosen = chosen.mid(0, 1);
        }
        return chosen;
    }

private:
    OrraV4WebHostView& view_;
    QString origin_;
};

// The native end of the web channel.
class OrraBridgeTransport : public QObject {
    Q_OBJECT
public:
    explicit OrraBridgeTransport(OrraV4WebHostView& view) : QObject(&view), view_(view) {}
    Q_INVOKABLE void postMessage(const QString& message) { view_.receive(message); }

signals:
    // An answer for the page (BridgeProtocol::answerMessage).
    void answer(const QString& message);

private:
    OrraV4WebHostView& view_;
};

namespace {
QPointer<QWebEngineProfile>& sharedProfile() {
    static QPointer<QWebEngineProfile> shared;
    return shared;
}
} // namespace

QWebEngineProfile* OrraV4WebHostView::profile() {
    QPointer<QWebEngineProfile>& shared = sharedProfile();
    if (!shared) shared = new QWebEngineProfile(QStringLiteral("orra-studio"), qApp);
    return shared;
}

void OrraV4WebHostView::releaseProfile() {
    // Views retired at the end are deleted first: a page must not outlive its profile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete sharedProfile();
}

OrraV4WebHostView::OrraV4WebHostView(OrraV6ShellCoordinator& shell, const QUrl& initialURL, Platform platform,
                                     QWidget* parent)
    : QWebEngineView(parent), shell_(shell), platform_(std::move(platform)), token_(newToken()) {
    const QString origin = originOf(initialURL);
    auto* page = new OrraWebPage(*this, origin);
    setPage(page);
    page->setBackgroundColor(Qt::transparent);

    bridgeScript_.setName(QStringLiteral("orra-desktop-bridge"));
    bridgeScript_.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridgeScript_.setWorldId(QWebEngineScript::MainWorld);
    bridgeScript_.setRunsOnSubFrames(true);
    bridgeScript_.setSourceCode(QString::fromStdString(BridgeProtocol::bridgeScript(
        origin.toStdString(), token_.toStdString(), channelLibrary().toStdString())));
    page->scripts().insert(bridgeScript_);

    auto* channel = new QWebChannel(page);
    channel->registerObject(QString::fromUtf8(BridgeProtocol::handlerName.data(),
                                              static_cast<qsizetype>(BridgeProtocol::handlerName.size())),
                            transport_ = new OrraBridgeTransport(*this));
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    loadTimer_.setSingleShot(true);
    connect(&loadTimer_, &QTimer::timeout, this, [this] {
        triggerPageAction(QWebEnginePage::Stop);
        shell_.surfaceWebLoadFailure(QStringLiteral("The request timed out."));
    });
    // The limit runs from a navigation's start: a navigation the page's leave
    // question kept from starting never counts.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            ++loadsStarted_;
            if (retiring_ || closing_) return;
            if (questionsOpen_ > 0) {
                pausedLoadLimit_ = platform_.loadLimitMilliseconds;
            } else {
                loadTimer_.start(platform_.loadLimitMilliseconds);
            }
            return;
        }
        loadTimer_.stop();
        pausedLoadLimit_ = -1;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            endedSinceLoad_ = false;
            confirmBridge();
        }
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || closing_) return;
        // An aborted load (a new navigation, a stop) is the cancelled case.
        if (info.errorCode() == -3 && info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain) return;
        shell_.surfaceWebLoadFailure(info.errorString());
    });

    // The engine has closed the page: its handlers have run to their end, or
    // the engine stopped waiting for them (it waits half a second). The close
    // ends with the page's own mark of its end, which follows whatever its
    // handlers posted (a save that takes a second to build among them).
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this] {
        // Its own confirmation may come after the engine's: one mark is asked for.
        if (!closing_ || closed_ || !closeMark_.empty()) return;
        askForClosedMark();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                pageProcessEnded(status, exitCode);
            });

    retireLimit_.setSingleShot(true);
    // What the page had announced and not sent by now is not coming.
    connect(&retireLimit_, &QTimer::timeout, this, [this] { endDocument(); });

    // Named for screen readers: the page's own content is its children.
    setAccessibleName(QStringLiteral("Workspace"));
    shell_.viewMade(*this);
    shell_.webView = this;
    shell_.bridge().webView = this;
    if (OrraV4PHPRuntime* runtime = shell_.phpRuntime()) carryServerCredential(*page, *runtime);
    loadWorkspace(initialURL);
}

void OrraV4WebHostView::carryServerCredential(QWebEnginePage& page, const OrraV4PHPRuntime& runtime) {
    page.setUrlRequestInterceptor(new ServerCredential(runtime, &page));
}

OrraV4WebHostView::~OrraV4WebHostView() {
    // The page's script calls still waiting are answered with nothing as it goes.
    destroying_ = true;
    if (shell_.bridge().webView == this) shell_.bridge().webView = nullptr;
}

void OrraV4WebHostView::loadWorkspace(const QUrl& url) {
    if (retiring_) return;
    load(url);
}

void OrraV4WebHostView::confirmBridge() {
    if (retiring_ || closing_) return;
    QPointer<OrraV4WebHostView> self(this);
    // Only a page of the workspace's is meant to have it (not a file the page
    // shows in its place).
    page()->runJavaScript(QStringLiteral("document.contentType !== 'text/html' || window.__orraV6BridgeInstalled === true"),
                          QWebEngineScript::MainWorld,
                          [self, load = loadsStarted_](const QVariant& installed) {
                              // No value: the page went before it could answer.
                              if (!self || self->destroying_ || installed.typeId() != QMetaType::Bool) return;
                              if (self->loadsStarted_ != load || self->retiring_ || self->closing_) return;
                              if (installed.toBool()) {
                                  self->bridgeRestores_ = 0;
                                  return;
                              }
                              self->restoreBridge();
                          });
}

void OrraV4WebHostView::restoreBridge() {
    // The engine can lose a page's script on the way to a new document (seen
    // after a renderer of this profile was killed): the page then runs
    // without the bridge and can neither save nor be answered. The script is
    // given to the page again and the document loaded again.
    if (++bridgeRestores_ > kBridgeRestores) {
        shell_.surfaceWebLoadFailure(QStringLiteral("The page came up without its connection to Orra Studio."));
        return;
    }
    page()->scripts().remove(bridgeScript_);
    page()->scripts().insert(bridgeScript_);
    loadWorkspace(url());
}

void OrraV4WebHostView::retire() {
    if (retiring_) return;
    retiring_ = true;
    // A page that goes (its server ended, say) is closed: a quit waiting for
    // its close goes on, as no close will be confirmed for it now.
    closed_ = true;
    loadTimer_.stop();
    pausedLoadLimit_ = -1;
    if (question_) question_->reject();
    // The saves the page had asked for still land: those whose text is here,
    // and those whose text still comes (an upload the server did not take
    // comes over the channel), for as long as a close may take. Nothing else
    // it asked for runs now (runReadRequests).
    for (const std::shared_ptr<PostedRequest>& entry : posted_)
        if (entry->stage == PostedRequest::Stage::announced &&
            !OrraDesktopBridgeRouter::writesUserFile(entry->request->command)) {
            entry->request.reset();
            entry->stage = PostedRequest::Stage::ready;
        }
    runReadRequests();
    if (!posted_.empty()) retireLimit_.start(shell_.closeLimitMilliseconds);
    shell_.bridgeRequestsChanged();
    goIfDone();
}

void OrraV4WebHostView::goIfDone() {
    if (retiring_ && holds_ == 0 && posted_.empty() && endsUnsettled_ == 0 && unanswered_ == 0) {
        retireLimit_.stop();
        deleteLater();
    }
}

bool OrraV4WebHostView::askPage(const QString& message, QString* text, bool canRefuse) {
    if (retiring_) return false;
    // The page's leave question as the quit closes it: the quit has asked its own.
    if (closing_) return !text;
    StackHold hold(*this);
    if (questionsOpen_++ == 0 && loadTimer_.isActive()) {
        pausedLoadLimit_ = std::max(loadTimer_.remainingTime(), 0);
        loadTimer_.stop();
    }
    // Titled as the window is, not with the page's local address.
    const QString title = window() && !window()->windowTitle().isEmpty() ? window()->windowTitle()
                                                                         : QStringLiteral("Orra Studio");
    QPointer<QDialog> box;
    if (text) {
        auto* input = new QInputDialog(this);
        input->setLabelText(message);
        input->setTextValue(*text);
        box = input;
    } else {
        auto* question = new QMessageBox(QMessageBox::Question, title, message,
                                         canRefuse ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
        question->setIcon(canRefuse ? QMessageBox::Question : QMessageBox::Information);
        box = question;
    }
    box->setWindowTitle(title);
    box->setAccessibleName(title);
    box->setAccessibleDescription(message);
    question_ = box;
    // A message box's exec gives the button pressed, an input dialog's whether it was accepted.
    const int result = box->exec();
    const bool accepted = text ? result == QDialog::Accepted : result == QMessageBox::Ok;
    if (box) {
        if (accepted && text) *text = static_cast<QInputDialog*>(box.data())->textValue();
        box->deleteLater();
    }
    if (--questionsOpen_ == 0) {
        question_ = nullptr;
        if (pausedLoadLimit_ >= 0 && !retiring_) loadTimer_.start(pausedLoadLimit_);
        pausedLoadLimit_ = -1;
    }
    return accepted && !retiring_;
}

void OrraV4WebHostView::evaluate(const std::string& script) {
    page()->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
}

bool OrraV4WebHostView::isOpenableAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

void OrraV4WebHostView::openExternally(const QUrl& url) {
    if (!isOpenableAddress(url)) return;
    if (platform_.openURL)
        platform_.openURL(url);
    else
        QDesktopServices::openUrl(url);
}


void OrraV4WebHostView::receive(const QString& message) {
    auto posted = std::make_shared<PostedRequest>();
    if (std::optional<BridgeProtocol::Heading> heading = BridgeProtocol::heading(message.left(kHeadingCharacters).toStdString())) {
        posted->id = std::move(heading->id);
        posted->command = std::move(heading->command);
    }
    // A page that has gone is taken at its saves only (their text, after
    // their announcement, or the save whole).
    if (retiring_ && !awaitsText(posted->id) && !OrraDesktopBridgeRouter::writesUserFile(posted->command)) return;
    posted->document = documents_;
    posted_.push_back(posted);
    readOffWindow(posted, [message, token = token_.toStdString()] { return readRequest(message, token); });
    shell_.bridgeRequestsChanged();
}

bool OrraV4WebHostView::awaitsText(const std::string& id) const {
    return !id.empty() && std::any_of(posted_.begin(), posted_.end(), [&](const auto& entry) {
               if (entry->stage == PostedRequest::Stage::reading) return entry->id == id;
               return entry->stage == PostedRequest::Stage::announced && entry->request->id == id;
           });
}

void OrraV4WebHostView::readOffWindow(const std::shared_ptr<PostedRequest>& posted,
                                      std::function<std::optional<BridgeProtocol::Request>()> read) {
    QPointer<OrraV4WebHostView> self(this);
    try {
        BridgeFileWork::queueRead([posted, read, self]() -> std::function<void()> {
            auto request = std::make_shared<std::optional<BridgeProtocol::Request>>(read());
            return [posted, request, self] {
                if (self) self->settle(posted, std::move(*request));
            };
        });
    } catch (const std::exception&) { // no worker: read here
        settle(posted, read());
    }
}

void OrraV4WebHostView::settle(const std::shared_ptr<PostedRequest>& posted,
                               std::optional<BridgeProtocol::Request> request) {
    std::shared_ptr<PostedRequest> target = posted;
    target->request = std::move(request);
    target->stage = PostedRequest::Stage::ready;
    bool closeMarked = false;
    if (target->request && target->request->closed) {
        // Read in the order the page posted: everything it sent before its
        // close's end has been read by now.
        closeMarked = closing_ && !closeMark_.empty() && *target->request->closed == closeMark_;
        target->request.reset();
    } else if (target->request && target->request->announced) {
        target->stage = PostedRequest::Stage::announced;
    } else if (target->request) {
        // The text of an announced request, its handle, its refusal or its
        // withdrawal: it takes the announcement's place, and the message it
        // came in is done.
        const std::string& id = target->request->id;
        const auto earlier = std::find_if(posted_.begin(), posted_.end(), [&](const auto& entry) {
            return entry != posted && entry->stage == PostedRequest::Stage::announced && entry->request->id == id;
        });
        if (earlier != posted_.end()) {
            target = *earlier;
            const std::string name = *target->request->announced;
            target->request = std::move(posted->request);
            target->stage = PostedRequest::Stage::ready;
            posted->request.reset();
            // The text came over the channel after all: what the server may
            // have kept of it is nobody's.
            if (!target->request->upload && !name.empty()) {
                try {
                    BridgeFileWork::queueRead([name]() -> std::function<void()> {
                        OrraV4PHPRuntime::forgetRequest(name);
                        return {};
                    });
                } catch (const std::exception&) {
                    // Left to the end of the run, when the private folder goes.
                }
            }
        }
        if (target->request->withdrawn) {
            target->request.reset(); // the page has its failure already
        } else if (target->request->upload && !target->request->refusal) {
            // Its text is with the page's server: taken and read off the window's thread.
            target->stage = PostedRequest::Stage::taking;
            readOffWindow(target, [handle = *target->request, token = token_.toStdString()] {
                try {
                    return std::optional(
                        BridgeProtocol::takenUpload(handle, OrraV4PHPRuntime::takeRequest(*handle.upload), token));
                } catch (const vantrel::OperationCancelled&) {
                    throw;
                } catch (const std::exception&) { // no memory left for it
                    return std::optional(BridgeProtocol::takenUpload(handle, std::nullopt, token));
                }
            });
        }
    }
    runReadRequests();
    if (closeMarked) endDocument();
}

void OrraV4WebHostView::runReadRequests() {
    QPointer<OrraV4WebHostView> self(this);
    while (self && !posted_.empty() && posted_.front()->stage == PostedRequest::Stage::ready) {
        const std::shared_ptr<PostedRequest> next = std::move(posted_.front());
        posted_.pop_front();
        if (!next->request) continue;
        BridgeProtocol::Request& request = *next->request;
        const std::string id = request.id;
        if (request.refusal) {
            send(id, BridgeOutcome::rejected(*request.refusal));
            continue;
        }
        // A page that has gone has only its saves run.
        if (retiring_ && !OrraDesktopBridgeRouter::writesUserFile(request.command)) continue;
        // The arguments move on: a file command takes them to the file worker.
        // A panel the command opens holds the view until it closes.
        StackHold hold(*this);
        // A view that goes waits for the answers of what it gave the router:
        // a page hidden by its server's end still hears of its saves.
        auto unanswered = std::make_shared<Unanswered>(*this);
        shell_.bridge().handle(request.command, std::move(request.args), [self, id, unanswered](BridgeOutcome outcome) {
            if (self) self->send(id, std::move(outcome));
            unanswered->answered();
        });
    }
    if (!self) return;
    shell_.bridgeRequestsChanged();
    goIfDone();
}

OrraV4WebHostView::PendingRequests OrraV4WebHostView::pendingRequests() const {
    PendingRequests pending;
    std::set<std::string> saves;
    for (const std::shared_ptr<PostedRequest>& entry : posted_) {
        const bool read = entry->stage != PostedRequest::Stage::reading;
        if (read && entry->stage == PostedRequest::Stage::ready && !entry->request) continue; // done, or dropped
        ++pending.total;
        const std::string& id = read && entry->request ? entry->request->id : entry->id;
        const std::string& command = read && entry->request ? entry->request->command : entry->command;
        if (OrraDesktopBridgeRouter::writesUserFile(command)) saves.insert(id);
    }
    pending.saves = static_cast<int>(saves.size());
    return pending;
}

bool OrraV4WebHostView::pageIsLive() const { return !retiring_ && !closing_ && !rendererGone_; }

void OrraV4WebHostView::closePage() {
    if (closing_) return;
    closing_ = true;
    loadTimer_.stop();
    pausedLoadLimit_ = -1;
    // An open question of the page's is answered as refused.
    if (question_) question_->reject();
    if (retiring_) { // closed already; what it still sends is awaited (retire)
        shell_.bridgeRequestsChanged();
        return;
    }
    if (rendererGone_) { // nothing is left to run its handlers
        endDocument();
        return;
    }
    triggerPageAction(QWebEnginePage::RequestClose);
}

void OrraV4WebHostView::openAgain() {
    if (retiring_ || !closing_) return;
    closing_ = false;
    closed_ = false;
    closeMark_.clear();
    rendererGone_ = false;
    ++documents_;
    loadWorkspace(url());
}

void OrraV4WebHostView::askForClosedMark() {
    // A mark of this close's own, so that nothing else the page may send
    // ends it. The script runs once the page's own handlers have run.
    closeMark_ = newToken().toStdString();
    QPointer<OrraV4WebHostView> self(this);
    page()->runJavaScript(QString::fromStdString(BridgeProtocol::closedMarkScript(closeMark_)),
                          QWebEngineScript::MainWorld, [self](const QVariant& marking) {
                              // A document without the bridge sends no mark: it has sent all it will.
                              if (self && !self->destroying_ && !marking.toBool()) self->endDocument();
                          });
}

void OrraV4WebHostView::endDocument() {
    closed_ = closed_ || closing_ || retiring_;
    const int ended = documents_++;
    // Once what the document sent before has been read (the request worker
    // reads in the order posted), what it announced and did not send is
    // taken from its server where it arrived whole, else dropped, and said.
    QPointer<OrraV4WebHostView> self(this);
    const auto settleEnded = [self, ended] {
        if (!self) return;
        self->shell_.savesDidNotArrive(self->settleAnnounced(ended));
        self->shell_.bridgeRequestsChanged();
        self->goIfDone();
    };
    ++endsUnsettled_;
    try {
        BridgeFileWork::queueRead([self, settleEnded]() -> std::function<void()> {
            return [self, settleEnded] {
                if (!self) return;
                --self->endsUnsettled_;
                settleEnded();
            };
        });
    } catch (const std::exception&) { // no worker: every read has been done here
        --endsUnsettled_;
        settleEnded();
    }
    shell_.bridgeRequestsChanged();
}

int OrraV4WebHostView::settleAnnounced(int throughDocument) {
    std::vector<std::shared_ptr<PostedRequest>> announced;
    for (const std::shared_ptr<PostedRequest>& entry : posted_)
        if (entry->stage == PostedRequest::Stage::announced && entry->document <= throughDocument)
            announced.push_back(entry);
    int droppedSaves = 0;
    for (const std::shared_ptr<PostedRequest>& entry : announced) {
        const std::string name = *entry->request->announced;
        if (!name.empty() && OrraV4PHPRuntime::hasRequest(name)) {
            BridgeProtocol::Request handle{entry->request->id, entry->request->command, nlohmann::json::object()};
            handle.upload = name;
            settle(entry, std::move(handle));
            continue;
        }
        if (OrraDesktopBridgeRouter::writesUserFile(entry->request->command)) ++droppedSaves;
        entry->request.reset();
        entry->stage = PostedRequest::Stage::ready;
    }
    runReadRequests();
    return droppedSaves;
}

void OrraV4WebHostView::pageProcessEnded(int status, int exitCode) {
    rendererGone_ = true;
    loadTimer_.stop();
    pausedLoadLimit_ = -1;
    if (closing_ || retiring_) { // the close asked for, or the page gone
        endDocument();
        return;
    }
    const bool loadAgain = !endedSinceLoad_;
    endedSinceLoad_ = true;
    OrraV6ShellCoordinator::PageEnd end = OrraV6ShellCoordinator::PageEnd::endedUnexpectedly;
    if (status == QWebEnginePage::KilledTerminationStatus) end = OrraV6ShellCoordinator::PageEnd::killed;
    else if (status == QWebEnginePage::CrashedTerminationStatus) end = OrraV6ShellCoordinator::PageEnd::crashed;
    const QUrl address = url();
    // Told before the load: the coordinator forgets the ended page's unsaved work.
    shell_.surfacePageEnded(end, exitCode, loadAgain);
    // Nothing more comes from this document: the saves it announced and did
    // not send are said once what it sent has been read.
    endDocument();
    if (loadAgain && !retiring_) {
        rendererGone_ = false;
        loadWorkspace(address);
    }
}

void OrraV4WebHostView::answer(const std::string& id, bool ok, const nlohmann::json& value, const std::string& message) {
    send(id, ok ? BridgeOutcome::resolved(value) : BridgeOutcome::rejected(message));
}

void OrraV4WebHostView::send(const std::string& id, BridgeOutcome outcome) {
    const bool offer = shell_.phpRuntime() != nullptr;
    if (outcome.ok && offer && mayBeFetched(outcome.value)) {
        // Serialised, offered and freed on the file worker.
        QPointer<OrraV4WebHostView> self(this);
        auto held = std::make_shared<BridgeOutcome>(std::move(outcome));
        try {
            BridgeFileWork::queue([id, held, self]() -> std::function<void()> {
                std::string message;
                try {
                    message = answerMessage(id, *held, true);
                } catch (const std::exception& error) { // no memory left for its text
                    message = BridgeProtocol::answerMessage(id, false, nullptr, error.what());
                }
                *held = {};
                return [message = std::move(message), self] {
                    if (self) emit self->transport_->answer(QString::fromStdString(message));
                };
            });
            return;
        } catch (const std::exception&) {
            // No worker: prepared here.
            outcome = std::move(*held);
        }
    }
    emit transport_->answer(QString::fromStdString(answerMessage(id, outcome, offer)));
}

void OrraV4WebHostView::printPage(std::function<void(PrintResult)> done) {
    QPrinter* printer = nullptr;
    std::unique_ptr<QPrinter> owned;
    StackHold hold(*this);
    if (platform_.choosePrinter) {
        printer = platform_.choosePrinter(this);
    } else {
        owned = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(owned.get(), this);
        if (dialog.exec() == QDialog::Accepted) printer = owned.get();
    }
    if (!printer) {
        done({PrintOutcome::cancelled, {}});
        return;
    }
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // "Print to File (PDF)": the page's own PDF, whose text can be searched
        // and copied, in place of the pictures of pages a printer receives.
        const std::filesystem::path file = printer->outputFileName().toStdString();
        page()->printToPdf(
            [done, file](const QByteArray& bytes) {
                if (bytes.isEmpty()) {
                    done({PrintOutcome::failed, "The page could not be printed to a PDF file."});
                    return;
                }
                try {
                    vantrel::Files::checkChosenName(file);
                } catch (const std::exception& error) {
                    done({PrintOutcome::failed, error.what()});
                    return;
                }
                BridgeFileWork::writeAtomically(file, bytes, [done](std::optional<std::string> failure) {
                    if (failure)
                        done({PrintOutcome::failed, std::move(*failure)});
                    else
                        done({PrintOutcome::printed, {}});
                });
            },
            printer->pageLayout());
        return;
    }
    auto keep = std::make_shared<std::unique_ptr<QPrinter>>(std::move(owned));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &QWebEngineView::printFinished, this, [done, keep, connection](bool completed) {
        QObject::disconnect(*connection);
        if (completed) done({PrintOutcome::printed, {}});
        else done({PrintOutcome::failed, "The page could not be printed."});
    });
    print(printer);
}

void OrraV4WebHostView::printToPdf(std::function<void(std::optional<QByteArray>)> done) {
    page()->printToPdf(
        [done](const QByteArray& bytes) { done(bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes)); },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

void OrraV4WebHostView::showShareMenu(const std::filesystem::path& file, bool canOpen) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = QString::fromStdString(file.string());
    auto open = [this](const QUrl& url) {
        if (platform_.openURL)
            platform_.openURL(url);
        else
            QDesktopServices::openUrl(url);
    };
    if (canOpen) menu->addAction(QStringLiteral("Open"), this, [open, path] { open(QUrl::fromLocalFile(path)); });
    menu->addAction(QStringLiteral("Show in Folder"), this, [open, file] {
        open(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
    });
    menu->addAction(QStringLiteral("Copy Path"), this, [path] { QApplication::clipboard()->setText(path); });
    menu->popup(mapToGlobal(QPoint(width() - 120, height() - 56)));
}

} // namespace orra

#include "OrraV4WebHostView.moc"
