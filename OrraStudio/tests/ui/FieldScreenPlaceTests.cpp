// The Instrument and Collect screens are laid out anew when an item gains a
// link, changes its type, or shows its linked explanation. Far down a long
// instrument, each of those edits leaves the page where it was (and the field
// being typed in keeps the focus) instead of jumping back to the top.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/field/OrraFieldStudioShellView.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace orra::apptest {
namespace field_screen_place_tests {

namespace {

QScrollArea* pageOf(QWidget* widget) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
    return nullptr;
}

class FieldScreenPlaceTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app = launchAccepted();
    OrraStudioState& state = app->legacyState();
    std::unique_ptr<OrraStudioShellView> router = std::make_unique<OrraStudioShellView>(state);

    // Twelve items, the last Likert one linked; a choice item after it; one case answering nothing yet.
    void openLongStudy(OrraFieldScreen screen) {
        OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
        for (int i = 0; i < 12; ++i)
            w.instrument.push_back({"I" + std::to_string(i), "How settled do you feel, part " + std::to_string(i) + "?",
                                    "likert", i == 11 ? "What made it so?" : "", "Explains", {}});
        w.instrument.push_back({"C", "Crew role", "choice", "Why this role?", "Expands", {"Lead", "Crew"}});
        w.activeCaseIndex = 0;
        state.setFieldWorkspaceStorage(w);
        state.setFieldStudioActive(true);
        state.setFieldScreen(screen);
        router->resize(1280, 720);
        router->show();
        router->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(router.get(), orra::testing::kWaitLimitMilliseconds));
        settle();
    }
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        uitest::settle(*router, QSize(1280, 720));
    }
    template <typename T> T* named(const QString& name) { return router->findChild<T*>(name); }
};

TEST_F(FieldScreenPlaceTest, EditsThatLayTheScreenOutAgainKeepItsScrollPositionAndFocus) {
    struct Case {
        const char* name;
        OrraFieldScreen screen;
        QString control;
        std::function<void(QWidget*)> act;
        bool keepsFocus;
    };
    const Case cases[] = {
        {"first character of a follow-up", OrraFieldScreen::instrument, QStringLiteral("item:I10:follow"),
         [](QWidget* field) {
             field->setFocus();
             QTest::keyClicks(field, QStringLiteral("W"));
         },
         true},
        {"type change", OrraFieldScreen::instrument, QStringLiteral("item:I10:type"),
         [](QWidget* picker) {
             auto* box = static_cast<QComboBox*>(picker);
             const int numeric = box->findData(QStringLiteral("numeric"));
             ASSERT_GE(numeric, 0);
             box->setCurrentIndex(numeric);
             emit box->activated(numeric);
         },
         false},
        {"first Likert press of a linked item", OrraFieldScreen::collect, QStringLiteral("rating:I11:3"),
         [](QWidget* button) { QTest::mouseClick(static_cast<QPushButton*>(button), Qt::LeftButton); }, false},
        {"a choice", OrraFieldScreen::collect, QStringLiteral("rating:C:choice"),
         [](QWidget* picker) {
             auto* box = static_cast<QComboBox*>(picker);
             box->setCurrentIndex(1);
             emit box->activated(1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openLongStudy(c.screen);
        QWidget* control = named<QWidget>(c.control);
        ASSERT_NE(control, nullptr);
        QScrollArea* page = pageOf(control);
        ASSERT_NE(page, nullptr);
        page->ensureWidgetVisible(control, 0, 80);
        QCoreApplication::processEvents();
        const int before = page->verticalScrollBar()->value();
        ASSERT_GT(before, 0) << "the control lies below the first screen";
        QPointer<QScrollArea> old = page;

        c.act(control);
        settle();

        ASSERT_TRUE(old.isNull()) << "the screen was laid out again";
        QWidget* again = named<QWidget>(c.control);
        ASSERT_NE(again, nullptr);
        QScrollArea* now = pageOf(again);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->verticalScrollBar()->value(), before);
        const QRect seen(again->mapTo(now->viewport(), QPoint(0, 0)), again->size());
        EXPECT_TRUE(now->viewport()->rect().intersects(seen)) << "the edited control is still in view";
        if (c.keepsFocus) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.control);
        }
        uitest::grabAndSave(*router, QStringLiteral("field-place-%1").arg(QString::fromLatin1(c.name).replace(' ', '-')));
    }
}

} // namespace
} // namespace field_screen_place_tests
} // namespace orra::apptest
