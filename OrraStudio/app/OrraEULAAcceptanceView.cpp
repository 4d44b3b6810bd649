/*
 * Builds the first-start agreement screen: a fixed-size panel centred on a painted background,
 * holding the wording in a scroll area, two link buttons, Quit and I Agree. The I Agree button,
 * the Return and Enter shortcuts, and Return or Enter reaching keyPressEvent all go through
 * accept. accept writes the flag under acceptedKey and then calls onAccepted, and isAccepted reads
 * the same key back. Quit, Escape and the links go through the Platform hooks, so a caller can
 * replace the application exit and the desktop link opener. The panel is sized once in the
 * constructor and centred again on every resize.
 */
#include "OrraStudio/app/OrraEULAAcceptanceView.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace orra {

OrraEULAAcceptanceView::OrraEULAAcceptanceView(std::function<void()> onAccepted, QUrl termsURL, QUrl privacyURL,
                                               SettingsStore& settings, Platform platform, QWidget* parent)
    : QWidget(parent), onAccepted_(std::move(onAccepted)), termsURL_(std::move(termsURL)),
      privacyURL_(std::move(privacyURL)), settings_(settings), platform_(std::move(platform)) {
    // Each empty Platform member falls back to the real application exit or desktop URL handler,
    // so only the hooks a caller sets are replaced.
    if (!platform_.quit) platform_.quit = [] { QApplication::quit(); };
    if (!platform_.openURL) platform_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // A click on the page keeps the keyboard here; Tab goes to its controls only.
    setFocusPolicy(Qt::ClickFocus);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("agreementPanel"));
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    // SetFixedSize makes the panel take its layout's size hint and never stretch with the window;
    // placePanel centres it by that fixed size.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* brand = new QVBoxLayout;
    brand->setSpacing(4);
    brand->addWidget(new KitLabel(tr("Vantrel"), kitFont(11, QFont::Bold), TextStyle::secondary, panel_), 0, Qt::AlignHCenter);
    brand->addWidget(new KitLabel(tr("Orra Studio"), kitFont(22, QFont::Bold), Color::orraStudioIndigo(), panel_), 0,
                     Qt::AlignHCenter);
    column->addLayout(brand);

    column->addWidget(new KitLabel(tr("License agreement"), kitFont(13, QFont::DemiBold), TextStyle::secondary, panel_), 0,
                      Qt::AlignHCenter);

    // The wording and the button row share the panel width minus the column's left and right
    // margins: 440 − 2 × 28 = 384 pixels.
    const int contentWidth = panelWidth - 2 * 28;
    agreementArea_ = new QScrollArea(panel_);
    agreementArea_->setObjectName(QStringLiteral("agreementText"));
    agreementArea_->setAccessibleName(tr("License agreement"));
    agreementArea_->setFixedSize(contentWidth, agreementHeight);
    agreementArea_->setFrameShape(QFrame::NoFrame);
    agreementArea_->setWidgetResizable(true);
    agreementArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical bar always on, the viewport width stays the same whether or not the
    // wording overflows the fixed 200-pixel height.
    agreementArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    agreementArea_->viewport()->setAutoFillBackground(false);
    styleScrollIndicators(agreementArea_);
    // The holder has no parent until setWidget hands it to the scroll area, which then owns it.
    auto* textHolder = new QWidget;
    textHolder->setAutoFillBackground(false);
    auto* textColumn = new QVBoxLayout(textHolder);
    textColumn->setContentsMargins(4, 0, 4, 0);
    auto* text = new KitLabel(agreementText(), kitFont(12), TextStyle::secondary, textHolder);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textColumn->addWidget(text);
    // The stretch keeps the text at the top when it is shorter than the visible area.
    textColumn->addStretch(1);
    agreementArea_->setWidget(textHolder);
    column->addWidget(agreementArea_, 0, Qt::AlignHCenter);

    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    auto* terms = new StudioButton(tr("Terms of Use"), ButtonStyle::link, {}, Color::orraStudioIndigo(), panel_);
    auto* privacy = new StudioButton(tr("Privacy Policy"), ButtonStyle::link, {}, Color::orraStudioIndigo(), panel_);
    terms->setFont(kitFont(12, QFont::DemiBold));
    privacy->setFont(kitFont(12, QFont::DemiBold));
    // TabFocus lets the keyboard reach the links while a mouse click on them does not take the
    // focus.
    terms->setFocusPolicy(Qt::TabFocus);
    privacy->setFocusPolicy(Qt::TabFocus);
    links->addStretch(1);
    links->addWidget(terms);
    links->addWidget(privacy);
    links->addStretch(1);
    column->addLayout(links);
    // The addresses are the ones stored at construction; they are passed to the openURL hook,
    // which is never empty after the constructor.
    connect(terms, &QPushButton::clicked, this, [this] { platform_.openURL(termsURL_); });
    connect(privacy, &QPushButton::clicked, this, [this] { platform_.openURL(privacyURL_); });

    auto* buttonsHolder = new QWidget(panel_);
    buttonsHolder->setFixedWidth(contentWidth);
    auto* buttons = new QHBoxLayout(buttonsHolder);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    auto* quitButton = new StudioButton(tr("Quit"), ButtonStyle::bordered, {}, std::nullopt, buttonsHolder);
    auto* agreeButton =
        new StudioButton(tr("I Agree"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo(), buttonsHolder);
    buttons->addStretch(1);
    buttons->addWidget(quitButton);
    buttons->addWidget(agreeButton);
    column->addWidget(buttonsHolder);
    connect(quitButton, &QPushButton::clicked, this, &OrraEULAAcceptanceView::quit);
    connect(agreeButton, &QPushButton::clicked, this, &OrraEULAAcceptanceView::accept);

    // Return agrees wherever the focus is, also on Quit (whose own Return
    // would press it).
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // WidgetWithChildrenShortcut fires while the focus is anywhere inside this view, which is
        // how Return on a focused Quit still agrees; each shortcut is parented to the view and is
        // deleted with it.
        new QShortcut(QKeySequence(key), this, this, &OrraEULAAcceptanceView::accept, Qt::WidgetWithChildrenShortcut);
    }

    // adjustSize applies the fixed-size layout before the first placement, so the first centring
    // uses the panel's real size.
    panel_->adjustSize();
    placePanel();
}

bool OrraEULAAcceptanceView::isAccepted(const SettingsStore& settings) {
    const auto stored = settings.readText(acceptedKey);
    // Only the exact text "true" or "1" counts; a missing key or any other value means not
    // accepted.
    return stored && (*stored == "true" || *stored == "1");
}

QUrl OrraEULAAcceptanceView::defaultTermsURL() { return QUrl(QStringLiteral("https://vantrel.com/orra-studio/terms.html")); }
QUrl OrraEULAAcceptanceView::defaultPrivacyURL() {
    return QUrl(QStringLiteral("https://vantrel.com/orra-studio/privacy.html"));
}

QString OrraEULAAcceptanceView::agreementText() {
    return QStringLiteral(
        "By choosing \u201cI Agree\u201d you accept the Terms of Use and the Privacy Policy of Vantrel Orra Studio. "
        "They govern your licence to install and use the application on computers you own or control, for your own "
        "research, teaching and study.\n"
        "\n"
        "Your projects, datasets, transcripts and codes stay on your computer and remain yours. The application "
        "reads and writes them only where you choose, sends nothing to Vantrel, and uses an outside service (such as "
        "a text-generation provider) only when you connect it yourself and ask for its help.\n"
        "\n"
        "Orra Studio helps you analyse and report evidence; it does not replace your own judgement. The application "
        "is provided as it is, without warranty of any kind. To the extent the law allows, Vantrel is not liable for "
        "any loss or damage arising from its use, including the loss of data or of results drawn from it.");
}

void OrraEULAAcceptanceView::accept() {
    // The acceptance holds for this session even when it cannot be stored:
    // the agreement is then simply asked for again at the next start.
    static_cast<void>(settings_.writeText(acceptedKey, "true"));
    // onAccepted may be empty, in which case accepting only writes the flag.
    if (onAccepted_) onAccepted_();
}

// The quit hook is never empty here: the constructor fills in a missing one.
void OrraEULAAcceptanceView::quit() { platform_.quit(); }

void OrraEULAAcceptanceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole view is filled, so the area around the centred or clipped panel takes the studio
    // background colour resolved for this widget.
    painter.fillRect(rect(), Color::studioBackground().resolved(*this));
}

void OrraEULAAcceptanceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Base handling runs first, then the panel is centred again for the new size.
    placePanel();
}

void OrraEULAAcceptanceView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    // These cases cover Return and Enter when they reach the view itself; Escape quits, as the
    // Quit button does.
    case Qt::Key_Enter: accept(); return;
    case Qt::Key_Escape: quit(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void OrraEULAAcceptanceView::placePanel() {
    // The panel keeps its own size; a smaller window clips it, centred.
    const QSize size = panel_->size();
    // Example: a 600-pixel-wide window and the 440-pixel panel give x = 80; a 400-pixel window
    // gives x = −20, clipping 20 pixels on each side.
    panel_->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

} // namespace orra
