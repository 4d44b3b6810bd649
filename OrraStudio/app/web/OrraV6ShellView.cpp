#include "OrraStudio/app/web/OrraV6ShellView.hpp"

#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orra {

namespace {

// Text in the kit's styles, so the secondary lines follow the appearance.
QLabel* label(const QString& text, int pixelSize, bool bold, bool secondary) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return new KitLabel(text, font, secondary ? TextStyle::secondary : TextStyle::primary);
}

} // namespace

OrraV6ShellView::OrraV6ShellView(OrraV6ShellCoordinator& coordinator, OrraV4WebHostView::Platform platform,
                                 std::function<void()> onAppeared, QWidget* overlay, QWidget* parent)
    : QWidget(parent), coordinator_(coordinator), platform_(std::move(platform)), onAppeared_(std::move(onAppeared)),
      overlay_(overlay) {
    setObjectName(QStringLiteral("webShellView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    notice_ = new QWidget;
    notice_->setObjectName(QStringLiteral("pageNotice"));
    auto* noticeRow = new QHBoxLayout(notice_);
    noticeRow->setContentsMargins(16, 8, 12, 8);
    noticeText_ = label({}, 13, false, false);
    noticeText_->setWordWrap(true);
    noticeText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noticeRow->addWidget(noticeText_, 1);
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] { coordinator_.dismissPageNotice(); });
    noticeRow->addWidget(dismiss, 0, Qt::AlignTop);
    notice_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    notice_->hide();
    layout->addWidget(notice_);
    if (overlay_) overlay_->setParent(this);
    connect(&coordinator_, &OrraV6ShellCoordinator::stateChanged, this, &OrraV6ShellView::render);
    render();
}

OrraV6ShellView::~OrraV6ShellView() { disappear(); }

void OrraV6ShellView::disappear() { coordinator_.stopRuntime(); }

void OrraV6ShellView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    coordinator_.start();
    if (onAppeared_) onAppeared_();
}

void OrraV6ShellView::paintEvent(QPaintEvent*) {
    // Painted from the token each time, so it follows the appearance.
    QPainter painter(this);
    painter.fillRect(rect(), Color::studioBackground().resolved(palette()));
}

void OrraV6ShellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlay();
}

void OrraV6ShellView::placeOverlay() {
    if (!overlay_) return;
    overlay_->adjustSize();
    const QSize size = overlay_->sizeHint();
    overlay_->setGeometry(width() - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    overlay_->raise();
}

void OrraV6ShellView::render() {
    const auto& error = coordinator_.startupError();
    const auto& url = coordinator_.workspaceURL();
    const auto& notice = coordinator_.pageNotice();
    noticeText_->setText(notice.value_or(QString()));
    notice_->setAccessibleName(notice.value_or(QString()));
    notice_->setVisible(notice.has_value() && !error);
    // The page keeps showing while it runs; anything else replaces it.
    if (web_ && !error && url) return;
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        // The web view goes once its page's open question and panels have
        // ended: deleting it under them would free it twice.
        if (web_)
            web_->retire();
        else
            content_->deleteLater();
        content_ = nullptr;
        web_ = nullptr;
    }
    if (error) {
        content_ = makeFailure(*error);
    } else if (!url) {
        auto* progress = new QWidget;
        auto* column = new QVBoxLayout(progress);
        column->addStretch();
        auto* bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setMaximumWidth(220);
        bar->setAccessibleName(QString::fromUtf8(startingText));
        column->addWidget(bar, 0, Qt::AlignHCenter);
        column->addWidget(label(QString::fromUtf8(startingText), 13, false, false), 0, Qt::AlignHCenter);
        column->addStretch();
        content_ = progress;
    } else {
        web_ = new OrraV4WebHostView(coordinator_, *url, platform_);
        content_ = web_;
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(content_, 1);
    content_->show();
    placeOverlay();
}

QWidget* OrraV6ShellView::makeFailure(const QString& message) {
    auto* failure = new QWidget;
    auto* column = new QVBoxLayout(failure);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);
    column->addWidget(label(QString::fromUtf8(coordinator_.workspaceStopped() ? stoppedTitle : failureTitle), 24, true,
                            false));
    column->addWidget(label(message, 14, false, true));
    if (coordinator_.startupNeedsInstall()) {
        QLabel* explanation = label(QString::fromUtf8(failureExplanation), 13, false, true);
        explanation->setMaximumWidth(560);
        column->addWidget(explanation);
    }
    auto* retry = new QPushButton(QStringLiteral("Try Again"));
    retry->setDefault(true);
    QPalette palette = retry->palette();
    palette.setColor(QPalette::Button, Color::orraStudioIndigo().resolved(palette));
    palette.setColor(QPalette::ButtonText, Qt::white);
    retry->setPalette(palette);
    connect(retry, &QPushButton::clicked, this, [this] { coordinator_.retry(); });
    column->addWidget(retry, 0, Qt::AlignLeft);
    column->addStretch();
    return failure;
}

} // namespace orra
