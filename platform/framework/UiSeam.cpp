#include "platform/framework/UiSeam.h"

#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QDynamicPropertyChangeEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>

#include "platform/framework/DataSetFileDialog.h"
#include "platform/framework/FileFilter.h"

namespace kv::framework {

namespace {
struct SeamState {
    UiSeam::MessageResponder message;
    UiSeam::DialogResponder dialog;
    UiSeam::FileResponder file;
    UiSeam::MenuResponder menu;
    std::vector<MessageRequest> log;
    QString lastFolder;
    bool realFileDialogs = false;
};
SeamState& state()
{
    static SeamState s;
    return s;
}

// Watches a dialog that OK left working (marked "kvWorking") while a modal
// run that answers for a user serves it: when the work has ended and left the
// dialog open (a failure told, the dialog kept for another try), the answer's
// run ends there, cancelled, as an OK refused at once does.
class WorkEndWatch : public QObject {
public:
    explicit WorkEndWatch(QDialog& dialog) : dialog_(dialog) { dialog.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "kvWorking" &&
            !dialog_.property("kvWorking").toBool() && dialog_.isVisible())
            dialog_.QDialog::done(QDialog::Rejected);
        return false;
    }

private:
    QDialog& dialog_;
};

int defaultButton(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}
}  // namespace

bool UiSeam::headless()
{
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

int UiSeam::messageBox(const QString& text, const QString& caption, unsigned flags, QWidget* parent)
{
    return messageBoxWithDetails(text, QString(), caption, flags, parent);
}

int UiSeam::messageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                                  unsigned flags, QWidget* parent)
{
    MessageRequest req{text, caption, flags, details};
    state().log.push_back(req);
    if (state().message) return state().message(req);
    if (headless()) {
        qInfo().noquote() << "message:" << text;
        if (!details.isEmpty()) qInfo().noquote() << "details:" << details;
        return defaultButton(flags);
    }
    QMessageBox box(parent);
    box.setText(text);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.setWindowTitle(caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption);
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (flags & 0xF) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

int UiSeam::runModal(QDialog& dialog)
{
    if (state().dialog || headless()) {
        const int r = state().dialog ? state().dialog(dialog) : IDCANCEL;
        if (r == IDOK) {
            dialog.accept();
            // OK started long work with the dialog open (a tool's run, which
            // marks the dialog "kvWorking"): the dialog's own modal run serves
            // it, as it would a user's, until the work ends and closes it.
            if (dialog.property("kvWorking").toBool()) {
                WorkEndWatch watch(dialog);
                dialog.exec();
            }
            // A dialog whose OK handling refused the values stays open: count it as cancelled.
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        }
        dialog.reject();
        return r == 0 ? IDCANCEL : r;
    }
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

FileDialogResult UiSeam::fileDialog(const FileDialogRequest& request, QWidget* parent)
{
    // A dialog that names no folder opens where the user last chose a file
    // (or opened a document), not in the program's working folder.
    FileDialogRequest req = request;
    if (req.directory.isEmpty() && !QFileInfo(req.fileName).isAbsolute())
        req.directory = folderToOpen();
    FileDialogResult res = state().file ? state().file(req) : runFileDialog(req, parent);
    if (res.accepted && !res.files.isEmpty()) rememberFolder(QFileInfo(res.files.front()).absolutePath());
    return res;
}

void UiSeam::rememberFolder(const QString& folder)
{
    if (!folder.isEmpty()) state().lastFolder = folder;
}

QString UiSeam::folderToOpen() { return state().lastFolder.isEmpty() ? QDir::homePath() : state().lastFolder; }

FileDialogResult UiSeam::runFileDialog(const FileDialogRequest& req, QWidget* parent)
{
    FileDialogResult res;
    if (headless() && !state().realFileDialogs) return res;
    const auto entries = parseFileFilter(req.filter);
    DataSetFileDialog dlg(parent, req.title, req.directory, req.open ? req.choosesFolder : nullptr);
    dlg.setAcceptMode(req.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(req.open ? (req.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                             : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& e : entries) filters << toQtNameFilter(e);
    dlg.setNameFilters(filters);
    // The type of the name proposed is the one shown: Save as it stands keeps
    // the proposed file's format.
    int shown = req.filterIndex >= 1 && req.filterIndex <= int(filters.size()) ? req.filterIndex - 1 : -1;
    const QString proposedName = QFileInfo(req.fileName).fileName();
    for (int i = 0; shown < 0 && i < int(entries.size()); ++i)
        for (const QString& pattern : entries[i].patterns)
            if (pattern != QLatin1String("*.*") && pattern != QLatin1String("*") &&
                QDir::match(pattern, proposedName)) {
                shown = i;
                break;
            }
    if (shown >= 0) dlg.selectNameFilter(filters[shown]);
    if (!req.defaultExt.isEmpty()) dlg.setDefaultSuffix(req.defaultExt);
    if (!req.fileName.isEmpty()) dlg.selectFile(req.fileName);
    if (dlg.exec() != QDialog::Accepted) return res;
    res.accepted = true;
    res.files = dlg.chosenFolder().isEmpty() ? dlg.selectedFiles() : QStringList{dlg.chosenFolder()};
    res.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return res;
}

void UiSeam::setRealFileDialogs(bool real) { state().realFileDialogs = real; }

void UiSeam::setMessageResponder(MessageResponder r) { state().message = std::move(r); }
void UiSeam::setDialogResponder(DialogResponder r) { state().dialog = std::move(r); }
void UiSeam::setFileResponder(FileResponder r) { state().file = std::move(r); }
void UiSeam::setMenuResponder(MenuResponder r) { state().menu = std::move(r); }
UiSeam::MessageResponder UiSeam::messageResponder() { return state().message; }
UiSeam::DialogResponder UiSeam::dialogResponder() { return state().dialog; }
UiSeam::FileResponder UiSeam::fileResponder() { return state().file; }

QAction* UiSeam::popupMenu(QMenu& menu, const QPoint& globalPos)
{
    if (state().menu || headless()) {
        // As when it opens: the update handlers set what is enabled.
        Q_EMIT menu.aboutToShow();
        QAction* chosen = state().menu ? state().menu(menu) : nullptr;
        if (chosen && chosen->isEnabled()) chosen->trigger();
        else
            chosen = nullptr;
        return chosen;
    }
    return menu.exec(globalPos);
}
const std::vector<MessageRequest>& UiSeam::messages() { return state().log; }
void UiSeam::clearLog() { state().log.clear(); }

ScopedResponders::ScopedResponders() { UiSeam::clearLog(); }

ScopedResponders::~ScopedResponders()
{
    UiSeam::setMessageResponder({});
    UiSeam::setDialogResponder({});
    UiSeam::setFileResponder({});
    UiSeam::setMenuResponder({});
    UiSeam::clearLog();
}

}  // namespace kv::framework
