#pragma once
// The customise mode of the frame's bars while the Customize dialog is open:
// a press on a toolbar button starts dragging it instead of running it;
// dropped on a toolbar it moves there (at the place dropped), dropped where no
// bar takes it, it leaves its toolbar. Commands dragged from the dialog are
// copied onto a toolbar or into the menu dropped on in the menu bar.
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QPointer>

class FrameBars;
class QToolBar;
class QAction;
class QMenu;

// What is being dragged: a command (kind -1), a new user control of a kind
// (a fresh id), or a toolbar's button (with its bar and place).
struct ButtonDrag {
    int command = 0;
    int userKind = -1;
    QString text;
    QToolBar* sourceBar = nullptr;
    int sourceIndex = -1;
};

class ToolbarCustomizer : public QObject {
    Q_OBJECT
public:
    explicit ToolbarCustomizer(FrameBars& bars);
    ~ToolbarCustomizer() override;

    // Enters customise mode (a customizer for the bars) or leaves it.
    static void setCustomizing(FrameBars& bars, bool on);

    static constexpr const char* kMimeType = "application/x-kestrava-toolbar-button";
    static QMimeData* encode(const ButtonDrag& drag);
    static bool decode(const QMimeData* data, ButtonDrag& drag);

    // Puts the dragged button on the toolbar before the button at `index`
    // (at the end for -1); a button of a toolbar leaves its place. False when
    // nothing was placed.
    bool dropOnToolBar(const ButtonDrag& drag, QToolBar* bar, int index);
    // Appends the dragged command to a menu; user edit and combo boxes stay off menus.
    bool dropOnMenu(const ButtonDrag& drag, QMenu* menu);
    // A toolbar's button dropped where nothing takes it leaves the toolbar.
    void dropNowhere(const ButtonDrag& drag);
    // Starts a drag (modal until dropped) and applies its result.
    void runDrag(const ButtonDrag& drag, QWidget* source, const QPixmap& picture);

    void acceptDropsOn(QToolBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* toolBarOf(QObject* o) const;
    int dropIndex(QToolBar* bar, const QPoint& pos) const;
    QAction* actionFor(const ButtonDrag& drag);

    FrameBars& bars_;
    QPoint pressPos_;
    QPointer<QToolBar> pressBar_;
    int pressIndex_ = -1;
    bool dropped_ = false;
};
