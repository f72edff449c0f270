#pragma once
// The frame's toolbars and menu bar. Restoring a bar to its resource reloads
// its buttons and takes the localized caption (toolbars) or re-translates the
// buttons from the main menu of the current language (menu bar).
#include <QMenuBar>
#include <QToolBar>

namespace kv::framework {
class CommandRouter;
}

class CKvDToolBar : public QToolBar {
    Q_OBJECT
public:
    CKvDToolBar(int resourceId, kv::framework::CommandRouter& router, QWidget* parent = nullptr);

    int resourceId() const { return resourceId_; }
    // Reloads the buttons of the resource; 0 when the bar has no resource.
    int RestoreOriginalstate();
    // The caption string id of a toolbar resource (0 for others).
    static int CaptionStringId(int resourceId);

private:
    int resourceId_;
    kv::framework::CommandRouter& router_;
};

class CKvDMenuBar : public QMenuBar {
    Q_OBJECT
public:
    CKvDMenuBar(kv::framework::CommandRouter& router, QWidget* parent = nullptr);
    // Rebuilds the bar from the main menu 127 of the current language.
    int RestoreOriginalstate();

private:
    kv::framework::CommandRouter& router_;
};
