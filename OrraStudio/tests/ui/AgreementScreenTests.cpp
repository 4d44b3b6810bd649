/*
 * Tests the agreement screen: OrraEULAAcceptanceView is built with an acceptance callback, the
 * terms and privacy URLs, a settings store, and a Platform of quit and open-URL callbacks. Each
 * test drives a button or key and reads back what those callbacks recorded. Agreeing stores the
 * flag before the callback runs; quitting and link clicks store nothing; and a failing store still
 * lets the session continue. Other tests check the flag reader against text and data values, the
 * panel's fixed size and centring, and its colours in light and dark appearance.
 */
#include "OrraStudio/app/OrraEULAAcceptanceView.hpp"

#include "project-model/settings/InMemorySettingsStore.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <vector>

namespace orra {
namespace agreement_screen_tests {

namespace {

using uitest::findByText;

// The screen passes these to the open callback, and the links test compares what arrives against
// them.
const QUrl kTerms(QStringLiteral("https://example.org/terms.html"));
const QUrl kPrivacy(QStringLiteral("https://example.org/privacy.html"));

// The screen with in-memory settings and a recorded platform.
struct AgreementFixture {
    // The recorders are declared before view, so they exist before the view's callbacks can touch
    // them, and the view is destroyed first.
    InMemorySettingsStore settings;
    int accepted = 0;
    bool storedWhenAccepted = false;
    int quits = 0;
    std::vector<QUrl> opened;
    OrraEULAAcceptanceView view;

    AgreementFixture()
        : view(
              [this] {
                  ++accepted;
                  // Read inside the callback, so the test can tell whether the flag was already
                  // written when acceptance was reported.
                  storedWhenAccepted = OrraEULAAcceptanceView::isAccepted(settings);
              },
              kTerms, kPrivacy, settings,
              OrraEULAAcceptanceView::Platform{[this] { ++quits; }, [this](const QUrl& url) { opened.push_back(url); }}) {}

    // Gives null when no button carries that text, which is why tests assert before clicking.
    QPushButton* button(const char* text) { return findByText<QPushButton>(&view, QString::fromUtf8(text)); }
};

TEST(AgreementScreen, AgreeStoresTheFlagThenReportsAcceptance) {
    AgreementFixture f;
    EXPECT_FALSE(OrraEULAAcceptanceView::isAccepted(f.settings)) << "first start shows the agreement";
    ASSERT_NE(f.button("I Agree"), nullptr);
    QTest::mouseClick(f.button("I Agree"), Qt::LeftButton);
    EXPECT_EQ(f.accepted, 1);
    EXPECT_TRUE(f.storedWhenAccepted) << "stored before acceptance is reported";
    EXPECT_EQ(f.settings.readText(OrraEULAAcceptanceView::acceptedKey), "true");
    EXPECT_EQ(f.quits, 0);
}

TEST(AgreementScreen, QuitStoresNothing) {
    AgreementFixture f;
    QTest::mouseClick(f.button("Quit"), Qt::LeftButton);
    EXPECT_EQ(f.quits, 1);
    EXPECT_EQ(f.accepted, 0);
    EXPECT_FALSE(f.settings.readText(OrraEULAAcceptanceView::acceptedKey).has_value());
}

// Return agrees even with Quit focused, and Escape quits with the focus on I Agree. Each case uses
// a fresh fixture laid out at 800×600, so the counts start at zero.
TEST(AgreementScreen, ReturnAgreesAndEscapeQuitsWhereverTheFocusIs) {
    {
        AgreementFixture f;
        uitest::settle(f.view, QSize(800, 600));
        f.button("Quit")->setFocus();
        QTest::keyClick(f.button("Quit"), Qt::Key_Return);
        EXPECT_EQ(f.accepted, 1);
        EXPECT_EQ(f.quits, 0);
    }
    {
        AgreementFixture f;
        uitest::settle(f.view, QSize(800, 600));
        QTest::keyClick(f.button("I Agree"), Qt::Key_Escape);
        EXPECT_EQ(f.quits, 1);
        EXPECT_EQ(f.accepted, 0);
        EXPECT_FALSE(f.settings.readText(OrraEULAAcceptanceView::acceptedKey).has_value());
    }
}

TEST(AgreementScreen, LinksOpenTheirDocumentsAndChangeNothing) {
    AgreementFixture f;
    QTest::mouseClick(f.button("Terms of Use"), Qt::LeftButton);
    QTest::mouseClick(f.button("Privacy Policy"), Qt::LeftButton);
    EXPECT_EQ(f.opened, (std::vector<QUrl>{kTerms, kPrivacy}));
    EXPECT_EQ(f.accepted, 0);
    EXPECT_EQ(f.quits, 0);
    EXPECT_FALSE(f.settings.readText(OrraEULAAcceptanceView::acceptedKey).has_value());
}

// setFailing makes the store reject writes: acceptance is still reported once, but isAccepted
// stays false.
TEST(AgreementScreen, AcceptanceHoldsForTheSessionWhenItCannotBeStored) {
    AgreementFixture f;
    f.settings.setFailing(true);
    QTest::mouseClick(f.button("I Agree"), Qt::LeftButton);
    EXPECT_EQ(f.accepted, 1);
    EXPECT_FALSE(OrraEULAAcceptanceView::isAccepted(f.settings)) << "asked again at the next start";
}

// Of the stored values, only the text "true" and "1" count. "false", an empty text, "TRUE " with a
// trailing space, and "true" written as data do not.
TEST(AgreementScreen, ReadsTheStoredFlag) {
    const struct {
        const char* stored;
        bool asData;
        bool accepted;
    } cases[] = {
        {"true", false, true}, {"1", false, true}, {"false", false, false},
        {"", false, false},    {"TRUE ", false, false}, {"true", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        InMemorySettingsStore settings;
        ASSERT_TRUE(c.asData ? settings.writeData(OrraEULAAcceptanceView::acceptedKey, c.stored)
                             : settings.writeText(OrraEULAAcceptanceView::acceptedKey, c.stored));
        EXPECT_EQ(OrraEULAAcceptanceView::isAccepted(settings), c.accepted);
    }
}

// In a 1320×860 window the panel's x must be (1320 − width) / 2; for example, a 600-wide panel
// sits at 360. A 320×300 window must then leave the panel's size untouched while the view itself
// shrinks.
TEST(AgreementScreen, PanelKeepsItsSizeInAnyWindow) {
    AgreementFixture f;
    uitest::settle(f.view, QSize(1320, 860));
    const QSize panel = f.view.panel()->size();
    EXPECT_EQ(panel.width(), OrraEULAAcceptanceView::panelWidth);
    EXPECT_EQ(f.view.agreementArea()->height(), OrraEULAAcceptanceView::agreementHeight);
    EXPECT_EQ(f.view.panel()->x(), (1320 - panel.width()) / 2) << "centred";
    // The agreement is taller than its area: it scrolls there, the panel does not grow.
    EXPECT_GT(f.view.agreementArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_LT(panel.height(), 860);

    uitest::settle(f.view, QSize(320, 300));
    EXPECT_EQ(f.view.panel()->size(), panel) << "a small window does not shrink the panel";
    EXPECT_EQ(f.view.size(), QSize(320, 300));
}

// The parameter selects dark appearance; the instantiation names the cases Light and Dark.
class AgreementLook : public ::testing::TestWithParam<bool> {};

TEST_P(AgreementLook, PageFollowsTheAppearanceAndTheAccentStays) {
    const bool dark = GetParam();
    uitest::AppearanceGuard appearance(dark);
    AgreementFixture f;
    uitest::settle(f.view, QSize(1320, 860));
    const QImage image = uitest::grabAndSave(f.view, dark ? QStringLiteral("agreement-dark") : QStringLiteral("agreement-light"));
    // Pixel (10,10) lies on the page background, outside the centred panel, so its colour must
    // follow the appearance.
    EXPECT_TRUE(uitest::near(uitest::pixel(image, QPoint(10, 10)), dark ? QColor(17, 17, 19) : QColor(237, 239, 243)));
    QPushButton* agree = f.button("I Agree");
    // A point 4 px inside the button's left edge at half its height, mapped into view coordinates
    // to index the grab, must keep the accent colour in both appearances, within a tolerance of 8.
    const QPoint inside = agree->mapTo(&f.view, QPoint(4, agree->height() / 2));
    EXPECT_TRUE(uitest::near(uitest::pixel(image, inside), QColor(89, 84, 246), 8));
}

INSTANTIATE_TEST_SUITE_P(Appearances, AgreementLook, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
}  // namespace agreement_screen_tests
} // namespace orra
