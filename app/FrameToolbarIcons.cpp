#include "app/CMainFrame.h"

#include <QApplication>
#include <QFontInfo>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/CExtToolBar.h"
#include "app/ProgramFolder.h"
#include "app/CommandIconFile.h"
#include "app/CommandIconSet.h"
#include "app/ExtToolbarButtons.h"
#include "app/ExtensionIcons.h"
#include "app/UserCommands.h"
#include "platform/framework/CommandRouter.h"

namespace {

// Commands whose pictures come from elsewhere: user commands take their
// kind's picture, extension commands supply their own.
bool picturedElsewhere(int id)
{
    return (id >= kFirstUserCommandId && id <= kLastUserCommandId) ||
           (id >= CExtToolBar::kFirstBarId && id <= ExtensionCommandList::kLastId);
}

// Buttons at least as large as the icon with its frame.
void sizeButtons(QToolBar* bar, int button)
{
    for (QAction* a : bar->actions())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) b->setMinimumSize(button, button);
}

}  // namespace

int CMainFrame::IconSizeForDpi(double dpiX, double* scale)
{
    // Per cent of the standard 96 pixels per inch, rounded.
    const long p = std::lround(100.0 * dpiX / 96.0);
    int size = 16;
    double k = 1.0;
    if (p >= 160) {
        size = 32;
        k = 2.0;
    } else if (p >= 135) {
        size = 24;
        k = 1.5;
    } else if (p >= 110) {
        size = 20;
        k = 1.25;
    }
    if (scale) *scale = k;
    return size;
}

int CMainFrame::LoadToolbarIcons(int size, int mode)
{
    if (size == 0) size = IconSizeForDpi(screen() ? screen()->logicalDotsPerInchX() : 96.0, &screenScale_);
    size = std::clamp(size, 16, 64);
    bool noResize = false;
    if (imageSize_ == size && appliedIconSize_ == size) {
        if (extFlags_ == 0) return size;
        noResize = true;
    } else {
        imageSize_ = size;
        if (mode != kPicturesOnly) appliedIconSize_ = size;
        CommandIconFile iconFile;
        iconFile.open(kv::app::iconListPath(0));
        for (auto it = router()->actions().cbegin(); it != router()->actions().cend(); ++it) {
            const int id = it.key();
            if (picturedElsewhere(id)) continue;
            QAction* a = it.value();
            // The icon file beside the program, when it has the command, wins over the built-in pictures.
            QIcon icon = iconFile.commandIcon(id, size);
            bool standIn = false;
            if (icon.isNull()) {
                const auto picture = CommandIconSet::pictureOf(id, size, QString(a->text()).section(QLatin1Char('\t'), 0, 0));
                icon = picture.icon;
                standIn = picture.source == CommandIconSet::Source::StandIn;
            }
            a->setIcon(icon);
            // Menus show real pictures only: the lettered stand-in marks a toolbar button.
            a->setIconVisibleInMenu(!standIn);
        }
    }
    const bool resize = mode != kPicturesOnly && !noResize;
    const int button = ToolbarButtonSize(size, screenScale_);
    const auto commandOf = [this](int id) { return extensionCommands_.command(id).get(); };
    if (extFlags_ & 2) {
        extFlags_ &= ~2;
        for (CExtToolBar* t : extToolBars_) {
            ApplyExtensionToolBarIcons(t, size, resize, commandOf);
            if (resize) sizeButtons(t, button);
        }
    }
    if (extFlags_ & 1) {
        extFlags_ &= ~1;
        for (CExtToolBarMenuButton* m : extMenus_) ApplyMenuButtonIcons(m, size, commandOf);
    }
    if (!resize) return size;
    for (QToolBar* t : allToolBars()) {
        // The large-icon option of the toolbars keeps its own size.
        if (!largeIcons) t->setIconSize(QSize(size, size));
        sizeButtons(t, button);
    }
    // Menus take a font of 12 pixels per screen scale, unless theirs is within a pixel of it.
    const int height = int(std::abs(screenScale_ * 12) + 0.5);
    QFont menuFont = QApplication::font("QMenu");
    if (std::abs(QFontInfo(menuFont).pixelSize() - height) > 1) {
        menuFont.setPixelSize(height);
        QApplication::setFont(menuFont, "QMenu");
        if (menuBarWnd()) menuBarWnd()->setFont(menuFont);
    }
    if (layout()) layout()->invalidate();
    return size;
}
