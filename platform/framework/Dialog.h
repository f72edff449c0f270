#pragma once
// Dialog base: a dialog id, one class for modal and modeless use, an
// initialisation step that runs once before the dialog first shows, OK and
// Cancel handlers, and F1 as a help request. Modal runs go through UiSeam.
#include <QDialog>

namespace kv::framework {

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(int dialogId = 0, QWidget* parent = nullptr);

    int dialogId() const { return dialogId_; }
    void setDialogId(int id) { dialogId_ = id; }
    bool isModalRun() const { return modal_; }
    bool wasCancelled() const { return cancelled_; }

    // Runs modally; IDOK or IDCANCEL.
    virtual int DoModal();
    // Modeless: initialises once and shows; a cancelled modeless dialog is
    // only hidden and shows again with its state.
    virtual bool Create(QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

protected:
    virtual bool OnInitDialog() { return true; }
    // False keeps the dialog open (invalid values).
    virtual bool OnOK() { return true; }
    virtual void OnCancel();
    virtual void OnHelp() {}
    void keyPressEvent(QKeyEvent* e) override;
    void ensureInitialised();

private:
    int dialogId_;
    bool modal_ = false;
    bool cancelled_ = false;
    bool initialised_ = false;
};

}  // namespace kv::framework
