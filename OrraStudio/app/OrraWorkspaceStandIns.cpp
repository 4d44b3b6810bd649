#include "OrraStudio/app/OrraWorkspaceStandIns.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
#include "OrraStudio/app/start/OrraStartPage.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orra {

namespace {

// A bar in the sidebar colour with a hairline along its top edge.
class BottomBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::studioSidebar().resolved(*this));
        painter.fillRect(QRect(0, 0, width(), 1), Color::studioLine().resolved(*this));
    }
};

} // namespace

QWidget* makeStartPage(OrraStudioState& state) {
    auto* page = new OrraStartPage(state);
    page->appear();
    return page;
}

QWidget* makePipelineShell(OrraStudioState& state) {
    auto* shell = new QWidget;
    shell->setObjectName(QStringLiteral("pipelineShell"));
    auto* column = new QVBoxLayout(shell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new OrraPipelinePlaceholderView(state), 1);

    auto* bar = new BottomBar;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 12, 24, 12);
    auto* back = new StudioButton(QStringLiteral("Start"), ButtonStyle::bordered, "chevron.left");
    QObject::connect(back, &QPushButton::clicked, &state,
                     [&state] { state.goToPipelineStep(OrraPipelineStepID::start); });
    row->addWidget(back);
    row->addStretch();
    column->addWidget(bar);
    return shell;
}

QWidget* makeFieldStudioShell(OrraStudioState& state) {
    auto* shell = new QWidget;
    shell->setObjectName(QStringLiteral("fieldStudioShell"));
    auto* column = new QVBoxLayout(shell);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(new KitLabel(QStringLiteral("FIELD STUDY"), kitFont(11, QFont::Bold), Color::orraStudioIndigo()));
    column->addWidget(new KitLabel(QStringLiteral("Field Studio"), kitFont(28, QFont::Bold), TextStyle::primary));
    auto* note = new KitLabel(QStringLiteral("This workstation is on the v6 roadmap."), kitFont(15), TextStyle::secondary);
    column->addWidget(note);
    auto* leave = new StudioButton(QStringLiteral("Back to Start"), ButtonStyle::bordered, "chevron.left");
    QObject::connect(leave, &QPushButton::clicked, &state, [&state] { state.setFieldStudioActive(false); });
    column->addWidget(leave, 0, Qt::AlignLeft);
    column->addStretch();
    return shell;
}

} // namespace orra
