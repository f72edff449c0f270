#pragma once
// The Customize dialog (Tools > Customize...): pages Commands, Toolbars and
// Keyboard, then the program's Buttons, Scale List, Locale and Lock. It stays
// open beside the frame: while it is open the bars are in customise mode
// (buttons dragged, not run). Closing it applies a newly chosen language
// (after a restart), binds the user controls added and marks the document
// modified when its bars or keys changed.
#include <QByteArray>
#include <functional>

#include "app/ProgramParts.h"

#include "platform/framework/Dialog.h"

class CKestrava3View;
class FrameBars;
class QTabWidget;
class CCustPropButton;
class CCustPropCommands;
class CCustPropKeyboard;
class CCustPropLocale;
class CCustPropLock;
class CCustPropScale;
class CCustPropToolbars;
namespace kv::framework {
class PropertyPage;
}

class CDlgCustomize : public kv::framework::Dialog {
    Q_OBJECT
public:
    // bars: the frame's bars the pages work on; parts: the program's settings,
    // lock and document; mapView: the map view shown now (or none); parent:
    // the frame, beside which it stays open.
    CDlgCustomize(FrameBars& bars, const ProgramParts& parts, std::function<CKestrava3View*()> mapView,
                  QWidget* parent);
    ~CDlgCustomize() override;

    void OnDestroy();
    QTabWidget* tabs() const { return tabs_; }
    CCustPropCommands* commandsPage() const { return commands_; }
    CCustPropToolbars* toolbarsPage() const { return toolbars_; }
    CCustPropKeyboard* keyboardPage() const { return keyboard_; }
    CCustPropButton* buttonsPage() const { return buttons_; }
    CCustPropScale* scalePage() const { return scale_; }
    CCustPropLocale* localePage() const { return locale_; }
    CCustPropLock* lockPage() const { return lock_; }
    // Shows the page and runs its initialisation once.
    void showPage(kv::framework::PropertyPage* page);

Q_SIGNALS:
    // Closing set another language in the settings; it takes effect after a
    // restart, and the settings are to be stored now.
    void languageChosen();

protected:
    bool OnInitDialog() override;
    // Close (or the window's close box): the dialog ends, it is not kept hidden.
    void OnCancel() override;

private:
    FrameBars& bars_;
    const ProgramParts parts_;
    QTabWidget* tabs_;
    CCustPropCommands* commands_;
    CCustPropToolbars* toolbars_;
    CCustPropKeyboard* keyboard_;
    CCustPropButton* buttons_;
    CCustPropScale* scale_;
    CCustPropLocale* locale_;
    CCustPropLock* lock_;
    bool destroyed_ = false;
    // The bars and keys as the dialog found them.
    QByteArray lookAtOpen_;
};
