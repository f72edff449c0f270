#pragma once
// A toolbar built from an extension's command bar. It holds the bar's own
// toolbar item and the extension's class id; when it goes, the operation
// objects of its combo and edit boxes lose their windows and the bar's items
// let go of the hook they were given.
#include <QToolBar>

#include "engine/control/ICommands.h"
#include "platform/com/ComPtr.h"

class CExtToolBar : public QToolBar {
    Q_OBJECT
public:
    // Bar ids of extension toolbars and menus of one load start here; ids
    // 11000 to 11255 mark extension bars.
    static constexpr int kFirstLoadedId = 11001;
    static constexpr int kFirstBarId = 11000;
    static constexpr int kLastBarId = 11255;

    CExtToolBar(int id, const QString& name, QWidget* parent = nullptr);
    ~CExtToolBar() override;

    int barId() const { return id_; }
    void setBarItem(kv::com::ComPtr<IToolbarItem> item) { barItem_ = std::move(item); }
    IToolbarItem* barItem() const { return barItem_.get(); }
    const CLSID& classId() const { return classId_; }
    void setClassId(const CLSID& id) { classId_ = id; }
    // The extension's command bar the toolbar was built from; its own state
    // travels with the layout when it can write itself as XML.
    IUnknown* extension() const { return extension_.get(); }
    void setExtension(kv::com::ComPtr<IUnknown> object) { extension_ = std::move(object); }

    // Appends a button; a menu button opens its popup at a click.
    void insertButton(QAction* button);
    // The first button with the command id, looking into the popups of menu
    // buttons before going on to the next button; none when absent.
    QAction* FindButtonByCommand(int id) const;
    // An extension toolbar has no resource to be restored from.
    int RestoreOriginalstate() { return 0; }

private:
    int id_;
    kv::com::ComPtr<IToolbarItem> barItem_;
    CLSID classId_{};
    kv::com::ComPtr<IUnknown> extension_;
};

// Tells every item of the bar (nested bars too) and the bar itself to let go
// of the hook it was given. None does nothing.
void ReleaseCommandBarItems(ICommandBar* bar);
