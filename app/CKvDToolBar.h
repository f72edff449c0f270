#pragma once
// The frame's toolbars and menu bar. Restoring a bar to its resource reloads
// its buttons, puts the pictures of the icon set back and takes the localized
// caption (toolbars), or rebuilds the first-loaded buttons and re-translates
// them from the main menu of the current language (menu bar).
#include <QMenuBar>
#include <QToolBar>
#include <vector>

#include "app/BarButtons.h"
#include "app/MenuRetranslation.h"
#include "platform/framework/UiResources.h"

class ProgramResources;
namespace kv::framework {
class CommandRouter;
}
namespace kv::storage {
class Archive;
}

class CKvDToolBar : public QToolBar, public MenuButtonBar {
    Q_OBJECT
public:
    // resources: where the bar's buttons are restored from; without them the
    // bar is restored only from a resource handed to RestoreFrom.
    CKvDToolBar(int resourceId, kv::framework::CommandRouter& router, QWidget* parent = nullptr,
                const ProgramResources* resources = nullptr);

    int resourceId() const { return resourceId_; }
    // Reloads the buttons of the resource; 0 (nothing done) when the bar has
    // no resource to load from.
    int RestoreOriginalstate();
    // The caption string id of a toolbar resource (0 for others).
    static int CaptionStringId(int resourceId);
    // The buttons of a toolbar resource, their icon-set pictures and caption.
    // Also the work of RestoreOriginalstate once the resource is found.
    int RestoreFrom(const kv::framework::ToolbarResource& resource, const QString& iconFile);
    // The toolbar's own archive of its buttons: the saved bar buttons
    // (BarButtons.h). Reading replaces the buttons and raises
    // LastUserCommandId by the user commands read; a damaged archive raises
    // the archive's error and leaves the buttons as they were.
    void Serialize(kv::storage::Archive& ar);

    // The buttons that open a menu of tools: the button shows the tool last
    // chosen from its menu (Draw toolbar: Rectangle and Text).
    void attachMenuButtons() override;

private:
    void applyIconSet(const QString& iconFile);
    void relayout();

    int resourceId_;
    kv::framework::CommandRouter& router_;
    const ProgramResources* resources_;
};

class CKvDMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // resources: the program's main menu and its translations; without them
    // the bar is built only from menus handed to RestoreFrom.
    CKvDMenuBar(kv::framework::CommandRouter& router, QWidget* parent = nullptr, const ProgramResources* resources = nullptr);
    // Rebuilds the bar from its first-loaded buttons (the program's main menu
    // 127) and re-translates them from menu 127 of the current language.
    int RestoreOriginalstate();
    // The same with the menus given (for a bar outside the application).
    int RestoreFrom(const kv::framework::MenuResource& original, const kv::framework::MenuResource* localized);
    // Re-translates the buttons against the menu; without a menu, against the
    // buttons as first loaded (texts changed by hand go back to the program's).
    void Retranslate(const kv::framework::MenuResource* menu);

private:
    kv::framework::CommandRouter& router_;
    const ProgramResources* resources_;
    std::vector<kv::framework::MenuItem> original_;
};

// Scratch storage for the docking state of a bar: the reader of saved bar
// state copies a bar's state here, changes it and copies it back. Never a window.
class CTmpControlBar {
public:
    struct State {
        bool visible = true;
        bool floating = false;
        Qt::Orientation orientation = Qt::Horizontal;
    };
    // Takes the state of a toolbar or docking pane.
    void CopyState(const QWidget* bar);
    // Gives the held state to a toolbar or docking pane.
    void ApplyState(QWidget* bar) const;
    State& state() { return state_; }
    const State& state() const { return state_; }

private:
    State state_;
};
