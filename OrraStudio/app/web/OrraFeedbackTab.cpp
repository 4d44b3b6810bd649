#include "OrraStudio/app/web/OrraFeedbackTab.hpp"
#include "OrraStudio/network/SecureEndpoint.hpp"

#include "OrraStudio/app/web/OrraDesktopAnalytics.hpp"
#include "OrraStudio/network/NetworkFailure.hpp"
#include "OrraStudio/network/OrraNetworkAccess.hpp"

#include "VantrelUI/kit/StudioColor.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orra {

namespace {

constexpr const char* kServiceName = "feedback server";
constexpr int kTimeoutMilliseconds = 15'000;

// The tab: its label reads from bottom to top on the accent colour.
class VerticalTabButton : public QPushButton {
public:
    explicit VerticalTabButton(const QString& text) : QPushButton(text) {
        QFont bold = font();
        bold.setPixelSize(11);
        bold.setWeight(QFont::DemiBold);
        setFont(bold);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {26, text.width() + 20};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::orraStudioIndigo().resolved(palette()));
        painter.drawRoundedRect(rect(), 6, 6);
        painter.translate(0, height());
        painter.rotate(-90);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text());
    }
};

QString trimmed(const QString& text) { return text.trimmed(); }

} // namespace

OrraFeedbackTab::OrraFeedbackTab(QString product, std::shared_ptr<SettingsStore> settings, QString appVersion,
                                 QWidget* parent)
    : QWidget(parent), product_(std::move(product)), settings_(std::move(settings)), appVersion_(std::move(appVersion)),
      network_(new OrraNetworkAccess(this)) {
    setObjectName(QStringLiteral("feedbackTab"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    handle_ = new VerticalTabButton(QStringLiteral("Feedback"));
    handle_->setToolTip(QStringLiteral("Send feedback to Vantrel"));
    handle_->setAccessibleName(QStringLiteral("Send feedback"));
    row->addWidget(handle_, 0, Qt::AlignVCenter);

    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("feedbackPanel"));
    panel_->setAutoFillBackground(true);
    panel_->setFixedWidth(300);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Send feedback"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* hint = new QLabel(
        QStringLiteral("Goes straight to the Vantrel team. Include your email if you would like a reply."));
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);
    message_ = new QPlainTextEdit;
    message_->setPlaceholderText(QStringLiteral("What is working, what is not, what is missing…"));
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 5 + 12);
    // Tab moves on to Email and Send, as in every text field of the kit; a tab
    // typed into feedback is no loss.
    message_->setTabChangesFocus(true);
    message_->setAccessibleName(QStringLiteral("Feedback message"));
    column->addWidget(message_);
    email_ = new QLineEdit;
    email_->setPlaceholderText(QStringLiteral("Email (optional)"));
    email_->setAccessibleName(email_->placeholderText());
    column->addWidget(email_);
    auto* bottom = new QHBoxLayout;
    status_ = new QLabel;
    status_->setWordWrap(true);
    bottom->addWidget(status_, 1);
    send_ = new QPushButton(QStringLiteral("Send"));
    send_->setDefault(true);
    bottom->addWidget(send_);
    column->addLayout(bottom);
    row->addWidget(panel_);
    row->addSpacing(8);
    panel_->hide();

    connect(handle_, &QPushButton::clicked, this, [this] {
        setOpen(!isOpen());
        // Opened from the keyboard or the mouse, the message is where typing goes.
        if (isOpen()) message_->setFocus(Qt::OtherFocusReason);
    });
    connect(message_, &QPlainTextEdit::textChanged, this, &OrraFeedbackTab::refresh);
    connect(send_, &QPushButton::clicked, this, &OrraFeedbackTab::send);
    refresh();
}

bool OrraFeedbackTab::isOpen() const { return !panel_->isHidden(); }

void OrraFeedbackTab::keyPressEvent(QKeyEvent* event) {
    // Escape anywhere in the open panel closes it, the keyboard back on the tab.
    if (event->key() == Qt::Key_Escape && isOpen()) {
        setOpen(false);
        handle_->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

void OrraFeedbackTab::setOpen(bool open) {
    if (open) {
        sent_ = false;
        error_.reset();
    }
    // Keeps the trailing edge where it was.
    const int right = geometry().right();
    // Closed (after a sent message too), the keyboard goes back onto the tab, not to the page behind.
    if (!open && panel_->isAncestorOf(QApplication::focusWidget())) handle_->setFocus(Qt::OtherFocusReason);
    panel_->setVisible(open);
    refresh();
    if (parentWidget()) {
        layout()->activate();
        const QSize size = sizeHint();
        setGeometry(right - size.width() + 1, (parentWidget()->height() - size.height()) / 2, size.width(),
                    size.height());
    }
}

void OrraFeedbackTab::send() {
    const QString text = trimmed(message_->toPlainText());
    if (text.isEmpty() || isSending_) return;
    isSending_ = true;
    error_.reset();
    // Send is about to be disabled: the keyboard goes to the message, whose sentence follows below it.
    if (send_->hasFocus()) message_->setFocus(Qt::OtherFocusReason);
    const auto stored = OrraDesktopAnalytics::storedServerRoot(*settings_);
    const std::optional<std::string> refusal =
        stored ? SecureEndpoint::serverAddressRefusal("Feedback server", *stored) : std::nullopt;
    if (!stored || refusal) {
        // Nowhere to send to: say so (none set, or the one set refused by the https rule), and keep the message.
        QTimer::singleShot(0, this, [this, said = refusal.value_or(noServerText)] { finish(said); });
        refresh();
        return;
    }
    const nlohmann::json body{{"product", product_.toStdString()},
                              {"message", text.toStdString()},
                              {"email", trimmed(email_->text()).toStdString()},
                              {"app_version", appVersion_.toStdString()},
                              {"device", OrraDesktopAnalytics::deviceID(*settings_)}};
    QNetworkRequest request(QUrl(stored->toString(QUrl::StripTrailingSlash) + QStringLiteral("/api/feedback.php")));
    request.setTransferTimeout(kTimeoutMilliseconds);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(body.dump()));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (std::optional<std::string> refusal = OrraNetworkAccess::refusal(*reply))
            finish(std::move(refusal));
        else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
            finish(NetworkFailure::statusSentence(kServiceName, reply->url(), status.toInt()));
        else if (reply->error() != QNetworkReply::NoError || !status.isValid())
            finish(NetworkFailure::transportSentence(kServiceName, reply->url(), reply->error(), reply->errorString(),
                                                     kTimeoutMilliseconds));
        else
            finish(std::nullopt);
    });
    refresh();
}

void OrraFeedbackTab::finish(std::optional<std::string> failure) {
    isSending_ = false;
    if (!failure) {
        sent_ = true;
        message_->clear();
        QTimer::singleShot(closeDelayMilliseconds, this, [this] { setOpen(false); });
    } else {
        error_ = QString::fromStdString(*failure + keptText);
    }
    refresh();
}

void OrraFeedbackTab::refresh() {
    // While sending, the fields are read-only, not disabled: the keyboard
    // stays in them, in the panel, rather than pass to the page behind it
    // (whose "Try Again" a second Return would press).
    message_->setReadOnly(isSending_);
    email_->setReadOnly(isSending_);
    send_->setText(isSending_ ? QStringLiteral("Sending…") : QStringLiteral("Send"));
    send_->setEnabled(!isSending_ && !trimmed(message_->toPlainText()).isEmpty());
    QPalette palette = status_->palette();
    if (error_) {
        status_->setText(*error_);
        palette.setColor(QPalette::WindowText, QColor(0xD7, 0x26, 0x1E));
    } else if (sent_) {
        status_->setText(QStringLiteral("✓ Sent. Thank you!"));
        palette.setColor(QPalette::WindowText, QColor(0x1E, 0x8E, 0x3E));
    } else {
        status_->clear();
    }
    status_->setPalette(palette);
}

} // namespace orra
