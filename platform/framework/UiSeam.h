#pragma once
// Every message box, modal dialog and file dialog of the program passes
// through here, so a test (or a headless run) can answer them: which button,
// which field values, which file. Without a responder a headless platform
// answers with the default button and logs the request instead of blocking.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace kv::framework {

// Message-box results and flags with their usual values.
enum : int { IDOK = 1,
             IDCANCEL = 2,
             IDABORT = 3,
             IDRETRY = 4,
             IDIGNORE = 5,
             IDYES = 6,
             IDNO = 7 };
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

struct MessageRequest {
    QString text;
    QString caption;
    unsigned flags = MB_OK;
    // What the user needs no words for (paths, result codes, interface ids),
    // shown behind the box's "Details" button.
    QString details;
};

struct FileDialogRequest {
    bool open = true;
    QString title;
    QString filter;      // "Text|*.a;*.b|Other|*.c||" form
    QString defaultExt;  // without the dot
    QString fileName;    // initial name
    QString directory;
    // The type shown first (1-based); 0: the first whose patterns the initial
    // name's ending matches, else the first. The type shown is the one a
    // plain Save keeps.
    int filterIndex = 0;
    bool multiple = false;
    int dialogId = 0;  // template id, for help and translation
    // A folder this answers yes for is one data set (a geodatabase): entering
    // it, by typing its path or opening it in the list, chooses it.
    std::function<bool(const QString&)> choosesFolder;
};

struct FileDialogResult {
    bool accepted = false;
    QStringList files;
    int filterIndex = 1;  // 1-based, as the Windows dialog counts
};

class UiSeam {
public:
    using MessageResponder = std::function<int(const MessageRequest&)>;
    // Gets the dialog after its initialisation; fills its fields and returns
    // IDOK or IDCANCEL (IDOK accepts through the dialog's own OK handling).
    using DialogResponder = std::function<int(QDialog&)>;
    using FileResponder = std::function<FileDialogResult(const FileDialogRequest&)>;
    // Gets a context menu after its update; returns the action to choose (null: none).
    using MenuResponder = std::function<QAction*(QMenu&)>;

    static int messageBox(const QString& text, const QString& caption = {}, unsigned flags = MB_OK,
                          QWidget* parent = nullptr);
    // The same with a "Details" part (nothing extra when details is empty).
    static int messageBoxWithDetails(const QString& text, const QString& details, const QString& caption = {},
                                     unsigned flags = MB_OK, QWidget* parent = nullptr);
    // Runs a dialog modally (exec) or through the responder; returns the result code.
    static int runModal(QDialog& dialog);
    static FileDialogResult fileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);
    // The folder a file dialog that names none opens in next.
    static void rememberFolder(const QString& folder);
    // That folder: the last one chosen, else the home folder.
    static QString folderToOpen();
    // Shows a context menu at a screen point (or lets the responder choose);
    // the chosen action is triggered and returned (null when none was chosen).
    static QAction* popupMenu(QMenu& menu, const QPoint& globalPos);

    static void setMessageResponder(MessageResponder r);
    static void setDialogResponder(DialogResponder r);
    static void setFileResponder(FileResponder r);
    static void setMenuResponder(MenuResponder r);
    // The responders set now (empty: none), to put back after a scope that
    // answers for someone else.
    static MessageResponder messageResponder();
    static DialogResponder dialogResponder();
    static FileResponder fileResponder();
    // Every message asked since the last clear, answered or not.
    static const std::vector<MessageRequest>& messages();
    static void clearLog();
    // True on platforms without a screen (offscreen, minimal): nothing may block.
    static bool headless();
    // File dialogs shown for real even without a screen: for a test that
    // drives the dialog itself (finds it among the top-level widgets, types
    // a name, accepts it), as a user would.
    static void setRealFileDialogs(bool real);

private:
    static FileDialogResult runFileDialog(const FileDialogRequest& request, QWidget* parent);
};

// A test scope of its own: the log of messages starts empty (a message left by an
// earlier test in the same process must not be taken for this one's), and the
// responders are removed when the scope ends.
class ScopedResponders {
public:
    ScopedResponders();
    ~ScopedResponders();
    ScopedResponders(const ScopedResponders&) = delete;
    ScopedResponders& operator=(const ScopedResponders&) = delete;
};

}  // namespace kv::framework
