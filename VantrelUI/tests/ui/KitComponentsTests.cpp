/*
 * Checks the studio kit widgets by building them on a real page, grabbing it as an image and
 * sampling pixels and label colours. Sheet lays out one instance of each component, the way a
 * screen would use them. The parameterised test runs the sheet once per appearance, and a second
 * test switches appearance on one live sheet. inPage maps a child's rect into page coordinates so
 * it matches the grabbed image, and darkestIn scans such a rect. The remaining tests build single
 * widgets and check wrapping, insets, tag chips, shadows and plain-text display.
 */
#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orra {
namespace kit_components_tests {

namespace {

using uitest::near;
using uitest::over;
using uitest::pixel;

// Expected page fills for light and dark and the prominent button fill; tests compare them through
// near, sometimes passing an explicit tolerance.
const QColor kLightBackground(237, 239, 243);
const QColor kDarkBackground(17, 17, 19);
const QColor kIndigo(89, 84, 246);

// Scans the rect inclusively, because QRect::right() and bottom() are the last pixel, and keeps
// the lowest lightness seen; the first of equal pixels wins. It starts from white, so an empty
// rect, or one with nothing darker, returns lightness 255 and fails the lightness < 90 check
// below.
QColor darkestIn(const QImage& image, const QRect& area) {
    QColor darkest(255, 255, 255);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    }
    return darkest;
}

// mapTo gives the widget's origin in page coordinates. For example, a label at (16, 40) inside a
// card at (28, 300) yields (44, 340). The grabbed image shares the page origin, so the rect
// addresses that widget's own pixels.
QRect inPage(const QWidget* widget, const QWidget* page) { return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()); }

// One page with every component, as a screen would use them.
struct Sheet {
    // The layouts built on page reparent every component into it. The raw pointers below therefore
    // own nothing and stay valid only while the Sheet lives.
    QWidget page;
    WorkspaceHeader* header;
    MetricTile* tile;
    StudioCard* evidenceCard;
    StudioCard* emptyCard;
    // The untagged card gets std::nullopt and the empty-tag card gets an empty QString. The tests
    // treat these differently: only an absent tag yields no chip.
    StudioCard* untaggedCard;
    StudioCard* emptyTagCard;
    StudioButton* prominent;
    StudioButton* borderedInCard;
    StudioButton* borderedOnPage;
    StatusPill* redPill;
    KitLabel* bodyText;

    Sheet() {
        // The page fills itself from its palette. The sample at (6, 6) lies inside the 28-pixel
        // margin set below, where no child covers it, so it reads the page colour.
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(20);
        // The arguments run eyebrow, title, subtitle; the header test below checks that the first
        // one is upper-cased.
        header = new WorkspaceHeader(
            QStringLiteral("Data map"), QStringLiteral("Variable roles"),
            QStringLiteral("Check what each column holds before the analyses use it. Quantitative items feed "
                           "reliability and descriptives; open text responses go to coding."));
        column->addWidget(header);

        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(14);
        // Kept as a member so the test can find a tile surface and its badge.
        // OrraStatFormat::number receives 3.4167 with a precision argument of 2.
        tile = new MetricTile(QStringLiteral("Mean"), QString::fromStdString(OrraStatFormat::number(3.4167, 2)),
                              QStringLiteral("satisfaction_total"), "sum", Color::orraStudioIndigo());
        tiles->addWidget(tile);
        tiles->addWidget(new MetricTile(QStringLiteral("Valid n"), QStringLiteral("128"), QStringLiteral("Non-missing"),
                                        "number", Color::orraStudioIndigo()));
        tiles->addWidget(new MetricTile(QStringLiteral("p"), QString::fromStdString(OrraStatFormat::pValue(0.0004)),
                                        QStringLiteral("Omnibus"), "percent", SystemColor::orange()));
        tiles->addWidget(new MetricTile(QStringLiteral("Cronbach \u03b1"),
                                        QString::fromStdString(OrraStatFormat::number(0.8125, 3)),
                                        QStringLiteral("Wellbeing scale"), "checkmark.seal", Color::vantrelOrange()));
        column->addLayout(tiles);

        auto* cards = new QHBoxLayout;
        cards->setSpacing(18);
        auto* lines = new QWidget;
        auto* linesColumn = new QVBoxLayout(lines);
        linesColumn->setContentsMargins(0, 0, 0, 0);
        linesColumn->setSpacing(14);
        linesColumn->addWidget(new EvidenceLine("quote.opening", QStringLiteral("Summary"),
                                                QStringLiteral("Scores differ across the three sites; the largest gap "
                                                               "lies between the rural and the city groups."),
                                                Color::orraStudioIndigo()));
        linesColumn->addWidget(new EvidenceLine("exclamationmark.triangle", QStringLiteral("Caution"),
                                                QStringLiteral("Two groups have fewer than 20 cases."),
                                                SystemColor::orange()));
        // The evidence card's tagChip is sampled by the test, so this card needs a present tag.
        evidenceCard = new StudioCard(QStringLiteral("Interpretation"), QStringLiteral("Read carefully"), lines);
        cards->addWidget(evidenceCard, 1);

        auto* actions = new QWidget;
        auto* actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(0, 0, 0, 0);
        actionRow->setSpacing(10);
        // The test samples this button's left edge to check the accent fill.
        prominent = new StudioButton(QStringLiteral("Open Codebook"), ButtonStyle::borderedProminent, "book",
                                     Color::orraStudioIndigo());
        actionRow->addWidget(prominent);
        // This button sits on the white card, inside the empty state's actions. Its text must
        // match the light foreground in both appearances.
        borderedInCard = new StudioButton(QStringLiteral("Import data\u2026"), ButtonStyle::bordered, "square.and.arrow.down");
        actionRow->addWidget(borderedInCard);
        // The actions widget is passed as the empty state's last argument, so this card also
        // covers an empty state that has actions.
        emptyCard = new StudioCard(QStringLiteral("Codebook"), QStringLiteral("Phase 2"),
                                   new EmptyStateView("book", QStringLiteral("Codebook is empty"),
                                                      QStringLiteral("Add codes in the Codebook screen before coding "
                                                                     "responses."),
                                                      SystemColor::orange(), actions));
        cards->addWidget(emptyCard, 1);
        column->addLayout(cards);

        auto* lower = new QHBoxLayout;
        lower->setSpacing(18);
        // Kept for the dark-text check on a white surface.
        bodyText = new KitLabel(QStringLiteral("Cards stay white in both appearances; their text stays readable."),
                                kitFont(13), TextStyle::primary);
        untaggedCard = new StudioCard(QStringLiteral("Study design"), std::nullopt, bodyText);
        // Tag is an empty QString rather than std::nullopt, so a chip is still expected.
        emptyTagCard = new StudioCard(QStringLiteral("Empty tag"), QString(),
                                      new KitLabel(QStringLiteral("An empty tag still shows its chip."), kitFont(13),
                                                   TextStyle::secondary));
        lower->addWidget(untaggedCard, 1);
        lower->addWidget(emptyTagCard, 1);
        column->addLayout(lower);

        auto* pills = new QHBoxLayout;
        pills->setSpacing(8);
        pills->addWidget(new StatusPill(QStringLiteral("Design pivot \u2014 handoff between strands"),
                                        SystemColor::green(), "arrow.triangle.merge"));
        pills->addWidget(new StatusPill(QStringLiteral("QUAL"), SystemColor::purple(), "text.quote"));
        pills->addWidget(new StatusPill(QStringLiteral("LINKED"), SystemColor::green(), "link"));
        // The only pill whose colours the test checks.
        redPill = new StatusPill(QStringLiteral("Missing file"), SystemColor::red(), "exclamationmark.triangle");
        pills->addWidget(redPill);
        pills->addStretch(1);
        column->addLayout(pills);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        // The counterpart of borderedInCard: it sits directly on the page, so its text colour must
        // follow the appearance.
        borderedOnPage = new StudioButton(QStringLiteral("Replace data\u2026"), ButtonStyle::bordered,
                                          "arrow.triangle.2.circlepath");
        buttons->addWidget(borderedOnPage);
        buttons->addWidget(new StudioButton(QStringLiteral("Preview data"), ButtonStyle::bordered, "tablecells"));
        auto* next = new StudioButton(QStringLiteral("Continue to Data Quality \u2192"), ButtonStyle::borderedProminent,
                                      "arrow.right", Color::orraStudioIndigo());
        buttons->addWidget(next);
        auto* disabled = new StudioButton(QStringLiteral("Run descriptives"), ButtonStyle::borderedProminent, "sum",
                                          Color::orraStudioIndigo());
        // The disabled state only appears in the saved image; no assertion reads this button.
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
        buttons->addWidget(new StudioButton(QStringLiteral("Delete"), ButtonStyle::destructive, "trash"));
        buttons->addWidget(new StudioButton(QStringLiteral("Terms of Use"), ButtonStyle::link));
        buttons->addStretch(1);
        column->addLayout(buttons);
        // Stretch absorbs the spare height of the 860-pixel page, so the rows above keep their
        // natural heights.
        column->addStretch(1);
    }
};

// The parameter is the dark flag: false runs light, true runs dark.
class KitComponents : public ::testing::TestWithParam<bool> {};

TEST_P(KitComponents, SheetDrawsTokensAndReadableCards) {
    const bool dark = GetParam();
    // The guard is constructed before the Sheet and lives to the end of the test, so building,
    // layout and grabbing all happen under the chosen appearance.
    uitest::AppearanceGuard appearance(dark);
    Sheet sheet;
    uitest::settle(sheet.page, QSize(1100, 860));
    // The name differs per appearance, so the two runs save under different names.
    const QImage image =
        uitest::grabAndSave(sheet.page, dark ? QStringLiteral("components-dark") : QStringLiteral("components-light"));

    // Page background from the token.
    EXPECT_TRUE(near(pixel(image, QPoint(6, 6)), dark ? kDarkBackground : kLightBackground));
    // Card and tile surfaces stay white.
    const QRect card = inPage(sheet.untaggedCard, &sheet.page);
    // The point sits 20 pixels from the right and 6 from the bottom, clear of the card's title and
    // body text, so it reads the surface.
    EXPECT_TRUE(near(pixel(image, QPoint(card.right() - 20, card.bottom() - 6)), Qt::white));
    const QRect tile = inPage(sheet.tile, &sheet.page);
    EXPECT_TRUE(near(pixel(image, QPoint(tile.right() - 10, tile.center().y())), Qt::white));
    // The prominent button keeps the accent fill.
    const QRect button = inPage(sheet.prominent, &sheet.page);
    // Five pixels in from the left edge stays inside the fill. The tolerance of 8 allows for the
    // rendering of the fill.
    EXPECT_TRUE(near(pixel(image, QPoint(button.left() + 5, button.center().y())), kIndigo, 8));
    // The tile's badge: the accent at 0.12 on white.
    EXPECT_TRUE(near(pixel(image, QPoint(tile.left() + 14 + 3, tile.top() + 14 + 15)), over(QColor(89, 84, 246, 31), Qt::white), 3));
    // The tag chip is filled with the page colour of the appearance.
    const QRect chip = inPage(sheet.evidenceCard->tagChip(), &sheet.page);
    // Four pixels in from the chip's left edge, at its vertical centre, samples the chip fill
    // rather than its text.
    EXPECT_TRUE(near(pixel(image, QPoint(chip.left() + 4, chip.center().y())), dark ? kDarkBackground : kLightBackground));
    // A red pill: red at one tenth over the page.
    const QRect pill = inPage(sheet.redPill, &sheet.page);
    // The expected value takes the red resolved for this appearance at alpha 0.10 and lays it over
    // that appearance's page colour. In light mode this is over (237, 239, 243).
    EXPECT_TRUE(near(pixel(image, QPoint(pill.left() + 6, pill.center().y())),
                     over(SystemColor::red().withAlpha(0.10).resolved(dark), dark ? kDarkBackground : kLightBackground), 3));
    // The pill text uses the full resolved red, not the faded fill.
    EXPECT_EQ(sheet.redPill->textLabel()->textColour(), SystemColor::red().resolved(dark));

    // Text on the white surfaces is dark in both appearances; the page header follows the appearance.
    for (QWidget* label : {static_cast<QWidget*>(sheet.untaggedCard->titleLabel()), static_cast<QWidget*>(sheet.bodyText),
                           static_cast<QWidget*>(sheet.tile->valueLabel())}) {
        EXPECT_LT(darkestIn(image, inPage(label, &sheet.page)).lightness(), 90) << "dark text on white";
    }
    // A bordered button on the white card keeps dark text; on the page it follows the appearance.
    EXPECT_EQ(sheet.borderedInCard->textColour(), foreground(TextStyle::primary, false));
    EXPECT_EQ(sheet.borderedOnPage->textColour(), foreground(TextStyle::primary, dark));
    const QColor headerTitle = sheet.header->titleLabel()->textColour();
    EXPECT_EQ(headerTitle, foreground(TextStyle::primary, dark));
}

// Runs the suite twice; the lambda names the instances Light and Dark instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Appearances, KitComponents, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

// One live sheet is grabbed before and after an appearance switch. The exact equalities show which
// colours do not depend on the appearance.
TEST(KitComponentsSwitch, ChangingTheAppearanceRecoloursThePageButNotCardsOrAccent) {
    Sheet sheet;
    // Built in place with false, so the first grab happens under light. The inner dark guard then
    // switches the same sheet without rebuilding it.
    std::optional<uitest::AppearanceGuard> light(std::in_place, false);
    uitest::settle(sheet.page, QSize(1100, 860));
    const QRect card = inPage(sheet.untaggedCard, &sheet.page);
    const QRect button = inPage(sheet.prominent, &sheet.page);
    const QPoint cardPoint(card.right() - 20, card.bottom() - 6);
    const QPoint buttonPoint(button.left() + 5, button.center().y());
    // Grabbed while only the light guard exists.
    const QImage before = sheet.page.grab().toImage();
    {
        uitest::AppearanceGuard dark(true);
        // Grabbed from the same widgets after the dark guard is constructed, with no new layout or
        // settle in between.
        const QImage after = sheet.page.grab().toImage();
        EXPECT_TRUE(near(pixel(before, QPoint(6, 6)), kLightBackground));
        EXPECT_TRUE(near(pixel(after, QPoint(6, 6)), kDarkBackground));
        // Exact equality: the card surface and the accent fill must not move even by one unit
        // between appearances.
        EXPECT_EQ(pixel(before, cardPoint), pixel(after, cardPoint));
        EXPECT_EQ(pixel(before, buttonPoint), pixel(after, buttonPoint));
        EXPECT_EQ(sheet.header->titleLabel()->textColour(), foreground(TextStyle::primary, true));
        // In dark mode, the card title still uses the light foreground, while the header title
        // above switches.
        EXPECT_EQ(sheet.untaggedCard->titleLabel()->textColour(), foreground(TextStyle::primary, false));
    }
}

// A page that paints its own background, as screens do.
class PaintedPage : public QWidget {
protected:
    // The page paints its background itself rather than using autofill, resolving the token
    // against this widget. Card shadows are tested over a background drawn this way.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::studioBackground().resolved(*this));
    }
};

TEST(StudioCard, ShadowFallsBelowTheCardOnAPaintedPage) {
    PaintedPage page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(40, 40, 40, 40);
    // Cards with no content, so only their frame and shadow are drawn.
    auto* first = new StudioCard(QStringLiteral("One"), std::nullopt, nullptr);
    auto* second = new StudioCard(QStringLiteral("Two"), QStringLiteral("tag"), nullptr);
    column->addWidget(first);
    // The 40-pixel gap keeps bottom + 30 of the first card in empty page, above the second card.
    column->addSpacing(40);
    column->addWidget(second);
    column->addStretch(1);
    uitest::settle(page, QSize(400, 400));
    const QImage image = page.grab().toImage();
    for (StudioCard* card : {first, second}) {
        // The cards are direct children of page, so geometry() is already in image coordinates.
        const QRect g = card->geometry();
        const QColor under = pixel(image, QPoint(g.center().x(), g.bottom() + 2));
        const QColor away = pixel(image, QPoint(g.center().x(), g.bottom() + 30));
        EXPECT_TRUE(near(away, kLightBackground));
        // With the light red of 237, the pixel two rows below the card must have red strictly
        // between 217 and 232: visibly darker, but only softly.
        EXPECT_LT(under.red(), kLightBackground.red() - 5) << "a soft shadow under each card";
        EXPECT_GT(under.red(), kLightBackground.red() - 20);
        // A repaint of only the strip under the card draws the same shadow.
        const QRect strip(g.left(), g.bottom() + 1, g.width(), 6);
        QImage partial(image.size(), image.format());
        partial.fill(Qt::magenta);
        // The target offset equals the strip's top-left, so the strip lands at the same
        // coordinates as in the full grab. Any pixel left unpainted stays magenta and fails the
        // comparison.
        page.render(&partial, strip.topLeft(), QRegion(strip));
        EXPECT_EQ(pixel(partial, QPoint(g.center().x(), g.bottom() + 2)), under);
    }
}

TEST(StudioCard, TagChipOnlyForAPresentTag) {
    // A std::nullopt tag creates no chip at all.
    StudioCard untagged(QStringLiteral("Title"), std::nullopt, nullptr);
    EXPECT_EQ(untagged.tagChip(), nullptr);

    StudioCard emptyTag(QStringLiteral("Title"), QString(), nullptr);
    // The card is settled so that isVisible and the chip's size below reflect a shown, laid-out
    // widget.
    uitest::settle(emptyTag, QSize(300, 80));
    ASSERT_NE(emptyTag.tagChip(), nullptr);
    EXPECT_TRUE(emptyTag.tagChip()->isVisible());
    EXPECT_GE(emptyTag.tagChip()->width(), 18) << "a small empty capsule";
    EXPECT_GT(emptyTag.tagChip()->height(), 8);
}

TEST(StudioCard, LongTitleAndTagWrapInsteadOfTruncating) {
    const QString title = QStringLiteral("Group comparison of satisfaction across every site and wave of the study");
    const QString tag = QStringLiteral("Needs two or more groups");
    StudioCard card(title, tag, new KitLabel(QStringLiteral("Body"), kitFont(13), TextStyle::primary));
    // At 260 pixels wide, neither the title nor the tag fits on one line.
    uitest::settle(card, QSize(260, 200));
    const int oneLine = card.titleLabel()->fontMetrics().height();
    EXPECT_EQ(card.titleLabel()->text(), title);
    EXPECT_GT(card.titleLabel()->height(), oneLine * 2) << "the title wraps over lines";
    EXPECT_EQ(card.tagChip()->text(), tag);
    // The chip must end at least 16 pixels before the card's right edge.
    EXPECT_LE(card.tagChip()->geometry().right(), card.width() - 16) << "the chip stays inside the header";
    // The card gets at least its size hint, allowing 1 pixel of slack.
    EXPECT_GE(card.height(), card.sizeHint().height() - 1);
}

TEST(StudioCard, ControlsKeepTheirWidthAndTextFillsTheBody) {
    StudioCard withButton(QStringLiteral("Import first"), QStringLiteral("Required"),
                          new StudioButton(QStringLiteral("Import data\u2026"), ButtonStyle::borderedProminent,
                                           "square.and.arrow.down", Color::orraStudioIndigo()));
    uitest::settle(withButton, QSize(600, 140));
    // The content starts at the 16-pixel inset. A button keeps its own width instead of spanning
    // the 600-pixel card.
    EXPECT_EQ(withButton.content()->x(), 16);
    EXPECT_LT(withButton.content()->width(), 300) << "a button is not stretched across the card";

    StudioCard withText(QStringLiteral("Notes"), std::nullopt,
                        new KitLabel(QStringLiteral("Short"), kitFont(13), TextStyle::primary));
    uitest::settle(withText, QSize(600, 140));
    // Text content spans the card minus 16 pixels on each side: 600 − 32 = 568.
    EXPECT_EQ(withText.content()->width(), 600 - 32);
}

TEST(KitText, DataIsShownAsPlainText) {
    // If this string were read as rich text, it would display only a bold x.
    const QString markup = QStringLiteral("<b>x</b>");
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->addWidget(new StudioCard(markup, markup, new EmptyStateView("book", markup, markup, SystemColor::orange(), nullptr)));
    column->addWidget(new WorkspaceHeader(QStringLiteral("e"), markup, markup));
    column->addWidget(new MetricTile(markup, markup, markup, "sum", Color::orraStudioIndigo()));
    column->addWidget(new EvidenceLine("link", markup, markup, Color::orraStudioIndigo()));
    column->addWidget(new StatusPill(markup, SystemColor::green(), "link"));
    // Labels whose text differs from the markup are skipped; for example, the header's eyebrow
    // receives "e".
    int shown = 0;
    for (QLabel* label : holder.findChildren<QLabel*>()) {
        if (label->text() != markup) continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Drawn literally: as wide as the text with its angle brackets.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(markup));
    }
    // Twelve is the number of markup arguments passed: two each to the card, empty state, header
    // and evidence line, three to the tile, and one to the pill.
    EXPECT_EQ(shown, 12);
}

TEST(WorkspaceHeader, UpperCasesTheEyebrowAndWrapsTheSubtitleAt640) {
    const QString subtitle = QStringLiteral(
        "A long subtitle that explains what this page is for, how its cards relate to the steps before it and "
        "which decisions it asks of the researcher before the analysis can go on.");
    WorkspaceHeader header(QStringLiteral("Data Quality check"), QStringLiteral("Title"), subtitle);
    uitest::settle(header, QSize(1200, 200));
    // The eyebrow is passed as "Data Quality check" and must show fully upper-cased.
    EXPECT_EQ(header.eyebrowLabel()->text(), QStringLiteral("DATA QUALITY CHECK"));
    EXPECT_EQ(header.subtitleLabel()->x(), 0);
    // The subtitle starts at the left edge and is at most subtitleWidth wide, but no more than 60
    // pixels narrower, in a header 1200 pixels wide.
    EXPECT_LE(header.subtitleLabel()->width(), WorkspaceHeader::subtitleWidth);
    EXPECT_GE(header.subtitleLabel()->width(), WorkspaceHeader::subtitleWidth - 60) << "uses the room up to 640";
    // More than two line heights minus 2 pixels means the subtitle wrapped to a third line.
    EXPECT_GT(header.subtitleLabel()->height(), header.subtitleLabel()->fontMetrics().height() * 2 - 2);
}

TEST(MetricTile, DigitsLineUpAndLongValuesWrap) {
    MetricTile ones(QStringLiteral("a"), QStringLiteral("111.11"), QStringLiteral("d"), "sum", Color::orraStudioIndigo());
    MetricTile eights(QStringLiteral("a"), QStringLiteral("888.88"), QStringLiteral("d"), "sum", Color::orraStudioIndigo());
    // The digits 1 and 8 differ in width in proportional figures. Equal advances for "111.11" and
    // "888.88" show that the value font lines its digits up.
    EXPECT_EQ(ones.valueLabel()->fontMetrics().horizontalAdvance(ones.valueLabel()->text()),
              eights.valueLabel()->fontMetrics().horizontalAdvance(eights.valueLabel()->text()));

    MetricTile wide(QStringLiteral("Range"), QStringLiteral("12.50 to 18.75 across 4 sites"), QStringLiteral("d"),
                    "sum", Color::orraStudioIndigo());
    uitest::settle(wide, QSize(180, 220));
    // At 180 pixels wide, the long value must wrap past two lines.
    EXPECT_GT(wide.valueLabel()->height(), wide.valueLabel()->fontMetrics().height() * 2 - 2);
}

TEST(EvidenceLine, LongDetailGrowsDownWithTheSymbolBesideTheTitle) {
    EvidenceLine shortLine("info.circle", QStringLiteral("Test choice"), QStringLiteral("Welch."), Color::orraStudioIndigo());
    EvidenceLine longLine("info.circle", QStringLiteral("Test choice"),
                          QStringLiteral("Welch's test was chosen because the group variances differ. The groups are "
                                         "of unequal size. Read the effect size with its interval before drawing "
                                         "conclusions from the p value."),
                          Color::orraStudioIndigo());
    uitest::settle(shortLine, QSize(300, 100));
    uitest::settle(longLine, QSize(300, 300));
    // Both lines are 300 pixels wide, so the long detail must be over three times the height of
    // the one-line detail.
    EXPECT_GT(longLine.detailLabel()->height(), shortLine.detailLabel()->height() * 3);
    // The symbol is aligned with the title row, not centred on the whole line.
    EXPECT_EQ(longLine.symbolView()->y(), longLine.titleLabel()->y());
    // The symbol has a fixed 22-pixel width and stays no taller than one title line plus 2 pixels.
    EXPECT_EQ(longLine.symbolView()->width(), 22);
    EXPECT_LE(longLine.symbolView()->height(), longLine.titleLabel()->fontMetrics().height() + 2);
}

TEST(EmptyStateView, ShowsActionsOnlyWhenGiven) {
    EmptyStateView bare("book", QStringLiteral("Codebook is empty"), QStringLiteral("Add codes."), SystemColor::orange(),
                        nullptr);
    EXPECT_EQ(bare.actions(), nullptr);
    // With no actions, the empty state's layout holds two items.
    EXPECT_EQ(bare.layout()->count(), 2);

    auto* button = new StudioButton(QStringLiteral("Open Codebook"), ButtonStyle::bordered);
    EmptyStateView withActions("book", QStringLiteral("Codebook is empty"), QStringLiteral("Add codes."),
                               SystemColor::orange(), button);
    uitest::settle(withActions, QSize(400, 200));
    EXPECT_EQ(withActions.actions(), button);
    // The actions sit at least 12 pixels below the detail text.
    EXPECT_GE(button->y(), withActions.detailLabel()->geometry().bottom() + 12);
    // The title takes the colour passed to the view, resolved for light appearance.
    EXPECT_EQ(withActions.titleLabel()->textColour(), SystemColor::orange().resolved(false));
}

} // namespace
}  // namespace kit_components_tests
} // namespace orra
