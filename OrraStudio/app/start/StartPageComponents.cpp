/*
 * Builds the start page's small widgets from values and callbacks passed in: brand tiles,
 * headings, a search bar, a file drop zone, a numbered hero card and clickable cards. Shared
 * painting helpers in the anonymous namespace (rounded paths, inset-stroked tiles, opaque colour
 * blending) and helper widgets (icon tiles, hairlines, number badges, wrapping rich text) are used
 * by the public widgets below them. Clickable cards derive from CardButton: its paintEvent turns
 * on antialiasing and hands the painter to the subclass's paintCard, and each subclass builds its
 * layout first and then calls passClicksThrough so the whole card takes the click. Every callback
 * is checked for emptiness before it runs, and the drop zone defers its callback until the drop
 * event has returned. Every font goes through startpage::startFont, so fractional pixel sizes
 * survive.
 */
#include "OrraStudio/app/start/StartPageComponents.hpp"

#include "OrraStudio/launch/LocalFileAddress.hpp"
#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/LineField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace orra {

namespace {

// Both corner radii are equal and, with Qt's default size mode, in absolute pixels rather than
// percentages.
QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Fills a rounded rectangle and strokes its edge from inside.
void drawTile(QPainter& painter, const QRectF& rect, double radius, const QBrush& fill, const QColor& line,
              double width = 1.0) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rounded(rect, radius), fill);
    // A width of zero or less draws the fill alone.
    if (width > 0) {
        // The stroke is centred on its path, so moving the path in by half the width keeps the
        // whole line inside rect. Shrinking the radius by the same half keeps the stroke
        // concentric with the fill. For example, width 2 and radius 14 stroke a rect inset by 1
        // with radius 13.
        const double half = width / 2.0;
        painter.strokePath(rounded(rect.adjusted(half, half, -half, -half), radius - half), QPen(line, width));
    }
}

// A fixed-size square tile with a symbol centred on it.
class IconTile : public QWidget {
public:
    // The same glyph value is passed as both size arguments of SymbolView. The tile paints only
    // its fill, and the symbol is a centred child widget.
    IconTile(int edge, double radius, QColor fill, const std::string& symbol, int glyph, QFont::Weight weight,
             const StudioColor& tint, QWidget* parent = nullptr)
        : QWidget(parent), radius_(radius), fill_(std::move(fill)) {
        setFixedSize(edge, edge);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolView(symbol, glyph, glyph, weight, tint), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fills the whole widget with no border, so the tile's look comes only from fill_ and
        // radius_.
        painter.fillPath(rounded(rect(), radius_), fill_);
    }

private:
    double radius_;
    QColor fill_;
};

// A one-point line in the primary colour at a tenth.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent = nullptr) : QWidget(parent) {
        // One pixel tall and horizontally expanding, so two hairlines with equal stretch split the
        // free width of their row.
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is read from the palette at paint time, so the line follows palette changes
        // without being rebuilt.
        QColor line = foreground(TextStyle::primary, palette());
        line.setAlphaF(0.1);
        painter.fillRect(rect(), line);
    }
};

// The numbered circle of a hero-card step.
class NumberBadge : public QWidget {
public:
    NumberBadge(QString number, QWidget* parent = nullptr) : QWidget(parent), number_(std::move(number)) {
        // A fixed 22 by 22 square, so drawEllipse on rect() gives a circle that fills the widget.
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::orraStudioIndigo().light());
        painter.drawEllipse(rect());
        painter.setPen(Qt::white);
        painter.setFont(startpage::startFont(12, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

// The light variant of the studio line colour, used as the search bar's border.
QColor lightLine() { return Color::studioLine().light(); }

// Styled runs that wrap to the width they get and take their full height.
class RunsText : public QWidget {
public:
    // A zero document margin makes heightForWidth measure only the text, so rows line up with the
    // badge at their top edge.
    RunsText(const QString& html, const QFont& font, QWidget* parent = nullptr) : QWidget(parent) {
        document_.setDefaultFont(font);
        document_.setDocumentMargin(0);
        document_.setHtml(html);
        setObjectName(QStringLiteral("heroStepText"));
        // The widget paints the document itself, so the plain text is copied into the accessible
        // name.
        setAccessibleName(document_.toPlainText());
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Marks the widget as height-for-width so a layout asks heightForWidth for the width it
        // gives, rather than using a fixed height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString plainText() const { return document_.toPlainText(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The document is mutable because this const method changes its text width. Clamping to 1
        // keeps a zero or negative width from being passed. ceil rounds a fractional height up,
        // for example 37.2 to 38, so the last line is not clipped.
        document_.setTextWidth(std::max(1, width));
        return static_cast<int>(std::ceil(document_.size().height()));
    }
    // The preferred size is the height the text needs when wrapped at 280 pixels.
    QSize sizeHint() const override { return {280, heightForWidth(280)}; }
    // Before the first layout width() is 0, so the height is measured at 280 until a real width
    // exists.
    QSize minimumSizeHint() const override { return {60, heightForWidth(width() > 0 ? width() : 280)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // heightForWidth may have left the document laid out at some other width, so the text
        // width is set again before drawing.
        document_.setTextWidth(width());
        document_.drawContents(&painter);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // After a resize the wrapped height can change, so the layout is told to ask
        // heightForWidth again.
        updateGeometry();
    }

private:
    mutable QTextDocument document_;
};

// A translucent colour drawn over an opaque one.
QColor uiBlend(const QColor& bottom, const QColor& top) {
    // Source-over compositing of top onto bottom, ignoring bottom's alpha; the result is opaque.
    // For example, top red 0.8 at alpha 0.35 over bottom red 1.0 gives 0.8*0.35 + 1.0*0.65 = 0.93.
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

} // namespace

// ---- brand ----

OrraBrandMark::OrraBrandMark(int size, QWidget* parent) : QWidget(parent), size_(size) {
    // The widget is a fixed square, and paintEvent derives every radius and font size from size_.
    setFixedSize(size, size);
    // The shadow uses fixed blur and offset values and is owned by this widget through its parent.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    QColor tint = Color::orraStudioIndigo().light();
    tint.setAlphaF(0.35);
    shadow->setColor(tint);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
}

void OrraBrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from top-left to bottom-right.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, Color::orraStudioIndigo().light());
    gradient.setColorAt(1, QColor::fromRgbF(0.55f, 0.42f, 0.95f));
    // The corner radius is 22% of the edge, for example 22 pixels for a 100-pixel mark.
    painter.fillPath(rounded(rect(), 0.22 * size_), gradient);

    // The font sizes are fractions of the edge and kept fractional by startFont, for example 25.2
    // and 6.3 pixels for a 90-pixel mark.
    QFont word = startpage::startFont(0.28 * size_, QFont::Black);
    QFont caption = startpage::startFont(0.07 * size_, QFont::Bold);
    const QFontMetricsF wordMetrics(word);
    const QFontMetricsF captionMetrics(caption);
    // The two lines plus a 2-pixel gap form one block, and top centres that block vertically. The
    // caption's rect starts after the word's height and the same gap.
    const double total = wordMetrics.height() + 2 + captionMetrics.height();
    const double top = (size_ - total) / 2.0;
    painter.setFont(word);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, top, size_, wordMetrics.height()), Qt::AlignCenter, QStringLiteral("Orra"));
    painter.setFont(caption);
    // White at alpha 217 of 255, so the caption is slightly dimmer than the word.
    painter.setPen(QColor(255, 255, 255, 217));
    painter.drawText(QRectF(0, top + wordMetrics.height() + 2, size_, captionMetrics.height()), Qt::AlignCenter,
                     QStringLiteral("MIXED METHODS"));
}

VantrelStartBrandStrip::VantrelStartBrandStrip(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    // The stretches at both ends centre the row's contents horizontally.
    row->addStretch(1);
    row->addWidget(new SymbolView("waveform.path.ecg", 15, 13, QFont::Bold, Color::vantrelOrange()));
    // The navy word stays navy in the light appearance; on the dark page it
    // takes a light blue so that it stays readable.
    row->addWidget(new KitLabel(QStringLiteral("Vantrel"), startpage::startFont(13, QFont::Bold),
                                StudioColor(QColor(26, 43, 86), QColor(178, 192, 230))));
    // A 1 by 14 pixel separator whose grey comes from the style sheet rather than from painting.
    auto* hairline = new QWidget;
    hairline->setFixedSize(1, 14);
    hairline->setAutoFillBackground(false);
    hairline->setObjectName(QStringLiteral("brandStripHairline"));
    hairline->setStyleSheet(QStringLiteral("background: rgba(128,128,128,60);"));
    row->addWidget(hairline);
    QFont italic = startpage::startFont(12);
    italic.setItalic(true);
    auto* tagline = new KitLabel(QStringLiteral("Research, measured together."), italic,
                                 Color::vantrelOrange().withAlpha(0.9));
    // Kept on one line so the tagline does not wrap inside the centred row.
    tagline->setWordWrap(false);
    row->addWidget(tagline);
    row->addStretch(1);
}

namespace startpage {

// Returns the kit font at the requested pixel size, adjusted when that size is fractional.
QFont startFont(double pixelSize, QFont::Weight weight) {
    // kitFont takes an integer size, so the size is rounded first; lround rounds halves away from
    // zero, so 12.5 becomes 13.
    QFont result = kitFont(static_cast<int>(std::lround(pixelSize)), weight);
    // Only a fractional size gets past this check. It replaces the rounded size with a point size
    // at 0.75 points per pixel, for example 13.5 pixels becomes 10.125 points. Integer sizes keep
    // the kitFont result untouched.
    if (pixelSize != std::round(pixelSize)) result.setPointSizeF(pixelSize * 0.75);
    return result;
}

// ---- card button ----

CardButton::CardButton(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    // Tab focus only, so clicking a card does not move keyboard focus to it.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFocusRingShape(*this, 10);
    // onTap is moved into the lambda, and an empty function makes the click a no-op.
    QObject::connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

void CardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter);
}

void CardButton::passClicksThrough() {
    // findChildren searches recursively, so nested labels and symbols also stop taking mouse
    // events. Only the children that exist at the time of the call are affected, which is why each
    // subclass calls this after building its layout.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// ---- headings ----

OrraPanelTitle::OrraPanelTitle(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    // Negative letter spacing tightens the large 30-pixel title.
    QFont heavy = startpage::startFont(30, QFont::ExtraBold);
    heavy.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    auto* titleLabel = new KitLabel(title, heavy, TextStyle::primary);
    stack->addWidget(titleLabel);
    auto* subtitleLabel = new KitLabel(subtitle, startpage::startFont(15), TextStyle::secondary);
    // The subtitle's width is capped and it is left-aligned, so a long subtitle wraps instead of
    // widening the panel.
    subtitleLabel->setMaximumWidth(640);
    stack->addWidget(subtitleLabel, 0, Qt::AlignLeft);
}

// The text is uppercased before it reaches KitLabel. The font is built in a lambda that runs at
// once, because the base-class initializer needs a single expression.
OrraSectionLabel::OrraSectionLabel(const QString& text, QWidget* parent)
    : KitLabel(text.toUpper(), [] {
          QFont bold = startpage::startFont(13, QFont::Bold);
          bold.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
          return bold;
      }(),
               TextStyle::secondary, parent) {
    // The space above and below the label comes from its margins, not from the caller's layout.
    setContentsMargins(0, 30, 0, 14);
}

OrraOrDivider::OrraOrDivider(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Equal stretch on both hairlines and none on the label keeps the label centred between two
    // lines.
    row->addWidget(new Hairline, 1);
    auto* label = new KitLabel(text, startpage::startFont(12.5), TextStyle::tertiary);
    label->setWordWrap(false);
    row->addWidget(label, 0);
    row->addWidget(new Hairline, 1);
}

// ---- search ----

OrraSearchBar::OrraSearchBar(const QString& text, const QString& placeholder, std::function<void(const QString&)> onEdit,
                     QWidget* parent)
    : QWidget(parent) {
    // The field sits on its own light grey in both appearances.
    setPalette(Appearance::surfacePalette());
    // Fixed width, so the bar does not grow with the row around it.
    setFixedWidth(320);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolView("magnifyingglass", 16, 14, QFont::Normal,
                                  StudioColor(foreground(TextStyle::tertiary, false))));
    field_ = makeLineField(placeholder);
    // setText does not emit textEdited, so the initial text does not call onEdit.
    field_->setText(text);
    field_->setFrame(false);
    field_->setFont(startpage::startFont(13.5));
    // The line edit draws no background or border, so the tile painted by paintEvent shows through
    // it.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    QPalette colours = Appearance::surfacePalette();
    colours.setColor(QPalette::Text, foreground(TextStyle::primary, false));
    colours.setColor(QPalette::PlaceholderText, foreground(TextStyle::tertiary, false));
    field_->setPalette(colours);
    row->addWidget(field_, 1);
    // textEdited fires only for user edits, not for text set in code, so onEdit sees only typing.
    QObject::connect(field_, &QLineEdit::textEdited, this, [onEdit = std::move(onEdit)](const QString& value) {
        if (onEdit) onEdit(value);
    });
}

void OrraSearchBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The grey fill is a fixed colour, independent of the palette, with a 1-pixel border from
    // lightLine.
    drawTile(painter, rect(), 9, QColor(241, 241, 243), lightLine());
}

// The stat is created with the given parent. When that parent is null, the caller must place the
// stat in a layout or parent it.
QWidget* orraStartStat(const QString& label, const QString& value, QWidget* parent) {
    auto* stat = new QWidget(parent);
    auto* stack = new QVBoxLayout(stat);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(new KitLabel(label, startpage::startFont(11), TextStyle::secondary));
    stack->addWidget(new KitLabel(value, startpage::startFont(14, QFont::Medium), TextStyle::primary));
    return stat;
}

// ---- drop zone ----

OrraDropZonePanel::OrraDropZonePanel(const QString& title, const QString& detail,
                             std::function<void(const std::filesystem::path&)> onDrop, std::function<void()> chooseFile,
                             QWidget* parent)
    : QWidget(parent), onDrop_(std::move(onDrop)) {
    setObjectName(QStringLiteral("datasetDropZone"));
    // Without this Qt delivers no drag or drop events to the widget.
    setAcceptDrops(true);
    setPalette(Appearance::surfacePalette());
    setMinimumHeight(230);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(26, 30, 26, 30);
    stack->setSpacing(14);
    // Stretches above and below centre the icon, texts and button vertically within the minimum
    // height.
    stack->addStretch(1);
    stack->addWidget(new IconTile(56, 14, Color::orraStudioIndigoSoft().light(), "doc.badge.arrow.down", 26,
                                  QFont::Medium, StudioColor(Color::orraStudioIndigo().light())),
                     0, Qt::AlignHCenter);
    auto* titleLabel = new KitLabel(title, startpage::startFont(17, QFont::DemiBold), TextStyle::primary);
    titleLabel->setAlignment(Qt::AlignCenter);
    stack->addWidget(titleLabel);
    auto* detailLabel = new KitLabel(detail, startpage::startFont(13), TextStyle::secondary);
    detailLabel->setAlignment(Qt::AlignCenter);
    stack->addWidget(detailLabel);
    auto* choose = new StudioButton(QStringLiteral("Choose File…"), ButtonStyle::borderedProminent, {},
                                    Color::orraStudioIndigo());
    QObject::connect(choose, &QAbstractButton::clicked, this, [chooseFile = std::move(chooseFile)] {
        if (chooseFile) chooseFile();
    });
    stack->addWidget(choose, 0, Qt::AlignHCenter);
    stack->addStretch(1);
}

void OrraDropZonePanel::setTargeted(bool targeted) {
    // Returning early skips a repaint when the state has not changed.
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    update();
}

void OrraDropZonePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The vertical gradient ends at the near-white blended with soft indigo at 35%. uiBlend makes
    // that end colour opaque.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(251, 251, 255));
    QColor soft = Color::orraStudioIndigoSoft().light();
    soft.setAlphaF(0.35);
    gradient.setColorAt(1, uiBlend(QColor(251, 251, 255), soft));
    painter.fillPath(rounded(rect(), 14), gradient);
    // The dashed border turns indigo while a usable drag is over the panel and is a faint black
    // otherwise.
    QPen pen(targeted_ ? Color::orraStudioIndigo().light() : QColor(0, 0, 0, 40), 2, Qt::CustomDashLine, Qt::FlatCap,
             Qt::MiterJoin);
    pen.setDashPattern({3.5, 2.5}); // 7 on, 5 off in units of the pen width
    pen.setMiterLimit(10);
    // Insetting by 1, half the 2-pixel pen, keeps the dashes inside the widget. Radius 13 stays
    // concentric with the fill's 14.
    painter.strokePath(rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 13), pen);
}

void OrraDropZonePanel::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    // Only the first URL is checked, and the drag is refused unless it converts to a local path.
    // An ignored enter means no drop event follows for this drag.
    if (mime == nullptr || !mime->hasUrls() || mime->urls().isEmpty() || !LocalFileAddress::path(mime->urls().first())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The highlight is shown only once the drag has been accepted.
    setTargeted(true);
}

void OrraDropZonePanel::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void OrraDropZonePanel::dropEvent(QDropEvent* event) {
    // Clearing the highlight first means it is cleared on every path out of the drop, including
    // the early returns.
    setTargeted(false);
    const QMimeData* mime = event->mimeData();
    if (mime == nullptr || !mime->hasUrls() || mime->urls().isEmpty()) {
        event->ignore();
        return;
    }
    // The action is accepted once a URL exists. If the first URL then yields no local path, the
    // drop ends without calling onDrop.
    event->acceptProposedAction();
    // The name's bytes, as the address spells them.
    const auto path = LocalFileAddress::path(mime->urls().first());
    if (!path) return;
    // Handed over after the drop has finished, with the callback of the moment.
    QTimer::singleShot(0, this, [onDrop = onDrop_, path = *path] {
        if (onDrop) onDrop(path);
    });
}

// ---- hero card ----

OrraHeroCard::OrraHeroCard(const QString& kicker, const QString& title, const std::vector<HeroStep>& steps, QWidget* parent)
    : QWidget(parent) {
    setPalette(Appearance::surfacePalette());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(0);
    QFont kickerFont = startpage::startFont(12, QFont::Bold);
    kickerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    // The kicker is uppercased and drawn in the light indigo.
    stack->addWidget(new KitLabel(kicker.toUpper(), kickerFont, StudioColor(Color::orraStudioIndigo().light())));
    auto* titleLabel = new KitLabel(title, startpage::startFont(17, QFont::Bold), TextStyle::primary);
    titleLabel->setContentsMargins(0, 6, 0, 12);
    stack->addWidget(titleLabel);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(11);
    // The colours are written as #AARRGGBB names so they can be put into the inline span styles.
    const QString primary = foreground(TextStyle::primary, false).name(QColor::HexArgb);
    const QString secondary = foreground(TextStyle::secondary, false).name(QColor::HexArgb);
    // position is incremented before use, so the first step's badge reads 1.
    int position = 0;
    for (const auto& step : steps) {
        ++position;
        auto* row = new QHBoxLayout;
        row->setSpacing(11);
        // Top-aligned so the badge stays beside the first line when the step text wraps.
        row->addWidget(new NumberBadge(QString::fromStdString(OrraStatFormat::number(position, 0))), 0, Qt::AlignTop);
        // Two runs in one wrapping text; both escaped, so they draw literally.
        auto* text = new RunsText(QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>"
                                                 "<span style=\"color:%3\">: %4</span>")
                                      .arg(primary, step.bold.toHtmlEscaped(), secondary, step.detail.toHtmlEscaped()),
                                  startpage::startFont(13.5));
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    stack->addLayout(rows);
    // The trailing stretch keeps the steps at the top when the card is taller than its contents.
    stack->addStretch(1);
}

void OrraHeroCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(240, 237, 255));
    gradient.setColorAt(1, QColor(235, 231, 255));
    QColor border = Color::orraStudioIndigo().light();
    border.setAlphaF(0.15);
    // The border is indigo at 15% alpha, drawn 1 pixel wide inside the card by drawTile.
    drawTile(painter, rect(), 14, gradient, border);
}

// ---- action and template cards ----

OrraNewProjectActionCard::OrraNewProjectActionCard(const OrraNewProjectAction& action, std::function<void()> onTap,
                                           QWidget* parent)
    : CardButton(std::move(onTap), parent), id_(action.id) {
    // The object name is set so the card can be found by name.
    setObjectName(QStringLiteral("newProjectActionCard"));
    setPalette(Appearance::surfacePalette());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(0);
    stack->addWidget(new IconTile(42, 10, action.iconBackground, action.symbol, 20, QFont::Medium,
                                  StudioColor(action.iconForeground)));
    stack->addSpacing(12);
    stack->addWidget(new KitLabel(qs(action.title), startpage::startFont(14, QFont::DemiBold), TextStyle::primary));
    stack->addSpacing(4);
    stack->addWidget(new KitLabel(qs(action.detail), startpage::startFont(12), TextStyle::secondary));
    stack->addStretch(1);
    // The button text is not drawn, because paintEvent is overridden; it gives the button a name
    // matching its visible title.
    setText(qs(action.title));
    // Called last, after every child exists, so all of them pass clicks to the card.
    passClicksThrough();
}

void OrraNewProjectActionCard::paintCard(QPainter& painter) {
    // The card is drawn 1 pixel short of the widget's height to leave room for the shadow.
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -1);
    // The same shape, shifted 1 pixel down at alpha 10, is painted first. Only a 1-pixel band of
    // it shows below the card's bottom edge.
    painter.fillPath(rounded(card.translated(0, 1), 12), QColor(0, 0, 0, 10));
    drawTile(painter, card, 12, Qt::white, QColor(0, 0, 0, 26));
}

OrraProjectTemplateCard::OrraProjectTemplateCard(const OrraProjectTemplate& projectTemplate, std::function<void()> onTap,
                                         QWidget* parent)
    : CardButton(std::move(onTap), parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // An empty, fixed-height area whose geometry paintCard reads to place the white tile behind
    // the symbol.
    preview_ = new QWidget;
    preview_->setFixedHeight(96);
    auto* centre = new QHBoxLayout(preview_);
    QColor symbolColour = foreground(TextStyle::secondary, false);
    // Scales whatever alpha the secondary colour already has, for example 0.6 becomes 0.33.
    symbolColour.setAlphaF(symbolColour.alphaF() * 0.55);
    centre->addWidget(new SymbolView(projectTemplate.symbol, 32, 28, QFont::Light, StudioColor(symbolColour)), 0,
                      Qt::AlignCenter);
    stack->addWidget(preview_);
    stack->addSpacing(9);
    stack->addWidget(new KitLabel(qs(projectTemplate.name), startpage::startFont(13, QFont::DemiBold), TextStyle::primary));
    stack->addSpacing(1);
    stack->addWidget(new KitLabel(qs(projectTemplate.meta), startpage::startFont(11.5), TextStyle::tertiary));
    setText(qs(projectTemplate.name));
    passClicksThrough();
}

void OrraProjectTemplateCard::paintCard(QPainter& painter) {
    // Only the preview area is tiled, and the name and meta labels sit on the unpainted
    // background. The preview is a direct child, so its geometry is already in card coordinates.
    drawTile(painter, QRectF(preview_->geometry()), 11, Qt::white, QColor(0, 0, 0, 26));
}

// ---- browse tile and thumbnail ----

OrraBrowseTile::OrraBrowseTile(std::function<void()> action, QWidget* parent) : QWidget(parent) {
    setPalette(Appearance::surfacePalette());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 22, 20, 22);
    stack->setSpacing(0);
    stack->addWidget(new IconTile(50, 12, QColor(234, 246, 238), "folder", 24, QFont::Medium,
                                  StudioColor(QColor(44, 162, 76))),
                     0, Qt::AlignHCenter);
    stack->addSpacing(12);
    auto* title = new KitLabel(QStringLiteral("Browse this computer"), startpage::startFont(15, QFont::DemiBold), TextStyle::primary);
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    stack->addSpacing(4);
    auto* sentence = new KitLabel(QStringLiteral("Find a saved Orra Studio project anywhere in your files."), startpage::startFont(12.5),
                                  TextStyle::secondary);
    sentence->setAlignment(Qt::AlignCenter);
    // The sentence is capped at 200 pixels and centred.
    sentence->setMaximumWidth(200);
    stack->addWidget(sentence, 0, Qt::AlignHCenter);
    stack->addSpacing(14);
    auto* open = new StudioButton(QStringLiteral("Open…"), ButtonStyle::borderedProminent, {},
                                  StudioColor(QColor(52, 199, 89)));
    // The browse action is moved into the lambda and runs only when it is non-empty.
    QObject::connect(open, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    stack->addWidget(open, 0, Qt::AlignHCenter);
}

void OrraBrowseTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawTile(painter, rect(), 14, Qt::white, QColor(0, 0, 0, 26));
}

OrraVORRAThumb::OrraVORRAThumb(const QString& title, const QString& modified, bool selected, std::function<void()> action,
                       QWidget* parent)
    : CardButton(std::move(action), parent), title_(title), modified_(modified), selected_(selected) {
    setObjectName(QStringLiteral("vorraThumb"));
    setProperty("selected", selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A small minimum width lets a grid shrink the thumbnail; the labels below are set up so their
    // text cannot force it wider.
    setMinimumWidth(10);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    preview_ = new QWidget;
    preview_->setFixedHeight(112);
    // The small file card in the middle of the preview.
    auto* centre = new QHBoxLayout(preview_);
    auto* fileCard = new QWidget;
    fileCard->setObjectName(QStringLiteral("vorraFileCard"));
    fileCard->setPalette(Appearance::surfacePalette());
    // Kept so paintCard can draw the white tile behind this card's contents.
    fileCard_ = fileCard;
    auto* fileStack = new QVBoxLayout(fileCard);
    fileStack->setContentsMargins(10, 8, 10, 8);
    fileStack->setSpacing(3);
    fileStack->addWidget(new SymbolView("doc.text", 20, 18, QFont::Medium,
                                        StudioColor(Color::orraStudioIndigo().light())),
                         0, Qt::AlignHCenter);
    auto* extension = new KitLabel(QStringLiteral(".vorra"), startpage::startFont(8, QFont::Bold),
                                   StudioColor(uiBlend(Qt::white, foreground(TextStyle::tertiary, false))));
    extension->setAlignment(Qt::AlignCenter);
    fileStack->addWidget(extension, 0, Qt::AlignHCenter);
    centre->addWidget(fileCard, 0, Qt::AlignCenter);
    stack->addWidget(preview_);
    stack->addSpacing(9);
    titleLabel_ = new KitLabel(title, startpage::startFont(13, QFont::DemiBold), TextStyle::primary);
    titleLabel_->setWordWrap(false);
    titleLabel_->setMinimumWidth(1);
    // An ignored horizontal policy and a minimum width of 1 stop long text from setting the card's
    // width. resizeEvent elides the text to fit instead.
    titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(titleLabel_);
    stack->addSpacing(1);
    modifiedLabel_ = new KitLabel(modified, startpage::startFont(11.5), TextStyle::tertiary);
    modifiedLabel_->setWordWrap(false);
    modifiedLabel_->setMinimumWidth(1);
    modifiedLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(modifiedLabel_);
    setLiteralButtonText(*this, title);
    // Selection is fixed at construction, so clicks never toggle it.
    setCheckable(false);
    passClicksThrough();
}

void OrraVORRAThumb::resizeEvent(QResizeEvent* event) {
    CardButton::resizeEvent(event);
    // The full strings stay in title_ and modified_, so widening the card restores text that an
    // earlier narrow width elided. The width is clamped to at least 1.
    const int width = std::max(1, this->width());
    // Both labels are elided at the right to the card's full width, for example a long title
    // becomes its first letters followed by an ellipsis.
    titleLabel_->setText(QFontMetrics(titleLabel_->font()).elidedText(title_, Qt::ElideRight, width));
    modifiedLabel_->setText(QFontMetrics(modifiedLabel_->font()).elidedText(modified_, Qt::ElideRight, width));
}

void OrraVORRAThumb::paintCard(QPainter& painter) {
    // preview_ is a direct child, so its geometry is already in card coordinates.
    const QRectF area(preview_->geometry());
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, QColor(251, 251, 255));
    QColor soft = Color::orraStudioIndigoSoft().light();
    soft.setAlphaF(0.5);
    gradient.setColorAt(1, uiBlend(QColor(251, 251, 255), soft));
    // A selected thumbnail gets a 2-pixel indigo outline, and others get a 1-pixel faint one.
    if (selected_) {
        drawTile(painter, area, 11, gradient, Color::orraStudioIndigo().light(), 2);
    } else {
        drawTile(painter, area, 11, gradient, QColor(0, 0, 0, 26), 1);
    }
    // The file card is a child of preview_, so its geometry is relative to the preview. It is
    // shifted by the preview's top-left into card coordinates.
    const QRectF file = QRectF(fileCard_->geometry()).translated(area.topLeft());
    drawTile(painter, file, 7, Qt::white, QColor(0, 0, 0, 26), 1);
}

} // namespace startpage
} // namespace orra
