/*
 * Runs one dialog object modally or modeless: the entry point records which in modal_, and a later
 * cancel reads it to end the run or just hide the window.
 */
#include "platform/framework/Dialog.h"

#include <QKeyEvent>

#include "platform/framework/UiSeam.h"

namespace kv::framework {

Dialog::Dialog(int dialogId, QWidget* parent) : QDialog(parent), dialogId_(dialogId) {}

void Dialog::ensureInitialised()
{
    if (initialised_) return;
    // Set before the call, so OnInitDialog cannot be entered again through here.
    initialised_ = true;
    OnInitDialog();
}

int Dialog::DoModal()
{
    modal_ = true;
    cancelled_ = false;
    ensureInitialised();
    return UiSeam::runModal(*this);
}

bool Dialog::Create(QWidget* parent)
{
    modal_ = false;
    // setParent replaces the window flags, so Qt::Dialog is passed along to keep this a window of
    // its own.
    if (parent && parent != parentWidget()) setParent(parent, windowFlags() | Qt::Dialog);
    ensureInitialised();
    setModal(false);
    show();
    return true;
}

void Dialog::accept()
{
    if (!OnOK()) return;
    QDialog::accept();
}

void Dialog::reject()
{
    cancelled_ = true;
    OnCancel();
}

void Dialog::OnCancel()
{
    if (modal_)
        QDialog::reject();
    else
        hide();
}

void Dialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        OnHelp();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace kv::framework
