#pragma once
// The program's file dialog: filters in the "Description|*.ext||" form, a
// template id for help and translation, answered through the dialog seam.
#include <QString>
#include <QStringList>

#include "platform/framework/UiSeam.h"

class QWidget;

class CKvFileDialog {
public:
    CKvFileDialog(bool open, const QString& defaultExt, const QString& fileName, const QString& filter,
                  QWidget* parent = nullptr, int dialogId = 0);

    int DoModal();
    QString GetPathName() const { return files_.isEmpty() ? QString() : files_.first(); }
    QStringList GetPathNames() const { return files_; }
    int filterIndex() const { return filterIndex_; }
    kv::framework::FileDialogRequest& request() { return req_; }

private:
    kv::framework::FileDialogRequest req_;
    QWidget* parent_;
    QStringList files_;
    int filterIndex_ = 1;
};
