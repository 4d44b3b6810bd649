#pragma once

// The embedded browser that shows the workspace page and carries the bridge:
// the bridge script is injected at document creation (only documents of the
// server's origin install it; a document that came up without it is given it
// and loaded again), requests arrive over a web channel with the
// run's token, go to the router, and are answered by evaluating a guarded
// resolve or reject call in the top document. New windows and navigation to
// other origins go to the desktop's opener (http, https and mailto only),
// never into this view. The page's own questions (alert, confirm, prompt
// and the leave question of a guarded page) are asked in boxes of the
// window's; while one is open the load limit stands still, and a view that
// must go waits until nothing of its own is left on the stack (retire).
// Every request is read off the window's thread and run in the order posted;
// a request is known (and a save counted) from its first message: for a
// save, an announcement at the page's call of it, before its text is built.
// The quit closes the page as a browser closes a tab (closePage), taking what
// it posts as it goes until the page's own mark of its close's end. A
// renderer that ends of itself (killed, out of memory, crashed) is said to
// the shell coordinator, and the page loaded again; the saves a page that
// ended had announced and not sent are said too.
// Main thread only.

#include "OrraStudio/bridge/BridgeOutcome.hpp"
#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/bridge/BridgeWebView.hpp"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPrinter;
class QWebEnginePage;
class QWebEngineProfile;

namespace orra {

class FileDialogs;
class OrraBridgeTransport;
class OrraV4PHPRuntime;
class OrraV6ShellCoordinator;

class OrraV4WebHostView : public QWebEngineView, public BridgeWebView {
    Q_OBJECT
public:
    // How long a navigation may take to load before the load is stopped,
    // counted from its start (once the page agreed to be left) and not while
    // a question of the page's is open.
    static constexpr int loadTimeoutMilliseconds = 60000;

    struct Platform {
        std::function<void(const QUrl&)> openURL;           // absent: the desktop's handler
        std::shared_ptr<FileDialogs> dialogs;               // file inputs; absent: none chosen
        std::function<QPrinter*(QWidget*)> choosePrinter;   // absent: the print dialog
        int loadLimitMilliseconds = loadTimeoutMilliseconds;
    };

    // How many times a document that came up without the bridge is loaded
    // again with it before the load counts as failed.
    static constexpr int kBridgeRestores = 3;

    // Loads initialURL at once, its requests carrying the server's credential.
    OrraV4WebHostView(OrraV6ShellCoordinator& shell, const QUrl& initialURL, Platform platform,
                      QWidget* parent = nullptr);
    ~OrraV4WebHostView() override;

    // The application's one persistent browser profile.
    static QWebEngineProfile* profile();
    // Lets its folder go, once every view is gone: at the program's end,
    // before another start may take this one's place and open it.
    static void releaseProfile();
    // Has the page's requests for the server's origin, and only those, carry
    // the run's credential header.
    static void carryServerCredential(QWebEnginePage& page, const OrraV4PHPRuntime& runtime);

    void loadWorkspace(const QUrl& url);
    // Deletes the view once nothing of its own is on the stack: a question of
    // the page's that is open is closed (as refused) first, and a panel or
    // print dialog it opened is let end. The saves the page had asked for
    // are taken in first: their text that is here, and, for as long as a
    // close may take (the shell's closeLimitMilliseconds), the text still on
    // its way; nothing else it asked for runs. Use this, never delete, while
    // the event loop runs.
    void retire();
    // Runs the script in the top document; the result is not awaited.
    void evaluate(const std::string& script);

    // The requests the page has posted that the router has not been given
    // yet (being read, or waiting for their text or their turn): how many,
    // and how many of them save a file of the user's (known from each
    // request's first message: for a save, its call).
    struct PendingRequests {
        int total = 0;
        int saves = 0;
    };
    PendingRequests pendingRequests() const;
    // Whether the page can still do what it is asked (a Save): loaded, not
    // closed, its renderer running, the view not retiring.
    bool pageIsLive() const;
    // Closes the page as a browser closes a tab: its pagehide, visibilitychange
    // and unload handlers run, and what they post is taken like any other
    // request; a leave question of its own is answered "leave" (the quit has
    // asked its own questions). The shell coordinator hears of each change,
    // and of the saves the page had asked for whose text will not come now
    // (savesDidNotArrive).
    void closePage();
    bool pageClosing() const { return closing_; }
    // A closed page whose quit was called off is loaded again.
    void openAgain();
    // The close has ended: the page has sent its close's end after all its
    // handlers posted (the engine's own confirmation comes after at most half
    // a second, handlers or not), or its renderer ended; or the view retires
    // and no close is left to wait for.
    bool pageClosed() const { return closed_; }

    // BridgeWebView
    void printPage(std::function<void(PrintResult)> done) override;
    void printToPdf(std::function<void(std::optional<QByteArray>)> done) override;
    void showShareMenu(const std::filesystem::path& file, bool canOpen) override;

    // Whether an address may go to the desktop's opener.
    static bool isOpenableAddress(const QUrl& url);
    void openExternally(const QUrl& url);

    // Sends the page the answer to its request id: the value, or a failure
    // with the message.
    void answer(const std::string& id, bool ok, const nlohmann::json& value, const std::string& message);

private:
    struct PostedRequest;
    class Unanswered;
    // Held while something of the view's own runs a nested event loop (a
    // question, a panel, a print dialog, a command's handler).
    class StackHold;
    // Asks the page's question in a box of the window's; the prompt's text
    // in and out through `text` when given. True when accepted.
    bool askPage(const QString& message, QString* text, bool canRefuse);
    // Takes the page's request, read on the bridge's request worker; the
    // requests run in the order posted.
    void receive(const QString& message);
    // Whether a request with this id is awaiting its text (announced).
    bool awaitsText(const std::string& id) const;
    // Reads the request off the window's thread, then settles it.
    void readOffWindow(const std::shared_ptr<PostedRequest>& posted,
                       std::function<std::optional<BridgeProtocol::Request>()> read);
    // A request read: waits for its text when announced, takes the place of
    // its announcement when it is that text, is taken from the page's server
    // when it is a handle, else waits for its turn.
    void settle(const std::shared_ptr<PostedRequest>& posted, std::optional<BridgeProtocol::Request> request);
    // Runs the requests at the front that have been read.
    void runReadRequests();
    // The announced requests of the documents through this one whose text
    // will not come now (their document has gone): each is taken from the
    // page's server where its text arrived whole, else dropped. Returns how
    // many saves were dropped.
    int settleAnnounced(int throughDocument);
    // The renderer ended.
    void pageProcessEnded(int status, int exitCode);
    // Once the engine has closed the page: asks its bridge for the close's end.
    void askForClosedMark();
    // Nothing more comes from the page's document (its close's end, its
    // renderer's end, the end of a wait for a page that has gone): what it
    // announced and did not send is taken from its server where whole, else
    // dropped and said (savesDidNotArrive), once what it sent has been read.
    void endDocument();
    // A finished load: a document without the bridge is given it and loaded again.
    void confirmBridge();
    void restoreBridge();
    // A retiring view goes once nothing of its own is on the stack and its
    // requests have gone to the router or been dropped.
    void goIfDone();
    // Sends the answer; a value that may be large is serialised (and offered
    // to the page's server) on the bridge's file worker.
    void send(const std::string& id, BridgeOutcome outcome);

    OrraV6ShellCoordinator& shell_;
    Platform platform_;
    QByteArray token_;
    QWebEngineScript bridgeScript_;
    QTimer loadTimer_;
    QTimer retireLimit_;
    int loadsStarted_ = 0;
    int bridgeRestores_ = 0;
    std::string closeMark_;
    // The page's documents are numbered as each ends, so that an end settles
    // only the requests of the documents it ended.
    int documents_ = 0;
    int endsUnsettled_ = 0;
    int unanswered_ = 0; // requests given to the router and not yet answered
    int pausedLoadLimit_ = -1; // the limit's time left while a question is open
    int holds_ = 0;
    int questionsOpen_ = 0;
    bool retiring_ = false;
    bool destroying_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool rendererGone_ = false;
    // The page has ended of itself since it last finished a load: a second
    // end before the next load is not followed by a third load.
    bool endedSinceLoad_ = false;
    QPointer<QDialog> question_;
    OrraBridgeTransport* transport_ = nullptr;
    std::deque<std::shared_ptr<PostedRequest>> posted_;
    friend class OrraBridgeTransport;
    friend class OrraWebPage;
};

} // namespace orra
