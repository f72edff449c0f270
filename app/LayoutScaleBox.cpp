// The Layout Scale box of the Layout toolbar: the page's zoom in percent.
// The page-layout view answers its command and shows its zoom in it.
#include <QComboBox>
#include <QLineEdit>

#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

void CMainFrame::InstallLayoutScaleBox()
{
    // As the Map Scale box: a toolbar reset drops the box, a new one takes
    // the button's place.
    if (layoutScaleAction_) {
        for (CKvDToolBar* tb : builtInToolBars())
            if (tb->actions().contains(layoutScaleAction_.data())) return;
        delete layoutScaleAction_.data();
    }
    QAction* button = router()->action(ID_LAYOUT_SCALE);
    for (CKvDToolBar* tb : builtInToolBars()) {
        if (!tb->actions().contains(button)) continue;
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("layoutScaleBox"));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(6);
        box->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                       QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("400%")});
        box->setToolTip(QStringLiteral("Layout Scale"));
        box->setStatusTip(QStringLiteral("Display and set the zoom of the page"));
        QAction* holder = tb->insertWidget(button, box);
        kv::framework::CommandRouter::setCommandId(holder, ID_LAYOUT_SCALE);
        tb->removeAction(button);
        QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] { router()->execute(ID_LAYOUT_SCALE); });
        QObject::connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int) { router()->execute(ID_LAYOUT_SCALE); });
        layoutScaleAction_ = holder;
        router()->updateAction(holder);
        break;
    }
}
