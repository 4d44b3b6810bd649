/*
 * Holds the factory functions the shell router's makeView calls for its positions. Each returns a
 * new widget with no parent, which the router then parents, lays out and shows. The start page is
 * told to appear before it is returned. The pipeline shell is returned as built. The field-study
 * page is assembled here from kit labels and one button.
 */
#include "OrraStudio/app/OrraWorkspaceStandIns.hpp"

#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/app/start/OrraStartPage.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QVBoxLayout>

namespace orra {

QWidget* makeStartPage(OrraStudioState& state) {
    auto* page = new OrraStartPage(state);
    // appear() runs before the router has parented or shown the page.
    page->appear();
    return page;
}

QWidget* makePipelineShell(OrraStudioState& state) { return new OrraStudioPipelineShellView(state); }

// A top-left column of kicker, title, note and one button; the final stretch keeps them at the
// top.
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
    // Clearing the flag fires isFieldStudioActiveChanged, and the router reroutes and deletes this
    // page while its click handler is still on the stack. Using &state as context drops the
    // connection if the state goes away first.
    QObject::connect(leave, &QPushButton::clicked, &state, [&state] { state.setFieldStudioActive(false); });
    column->addWidget(leave, 0, Qt::AlignLeft);
    column->addStretch();
    return shell;
}

} // namespace orra
