#include "platform/framework/Document.h"

#include <QFileInfo>

namespace kv::framework {

void Document::SetTitle(const QString& t)
{
    if (t == title_) return;
    title_ = t;
    Q_EMIT titleChanged();
}

void Document::SetPathName(const QString& p)
{
    path_ = p;
    if (!p.isEmpty()) SetTitle(QFileInfo(p).fileName());
}


bool Document::OnNewDocument()
{
    DeleteContents();
    path_.clear();
    modified_ = false;
    return true;
}

bool Document::OnOpenDocument(const QString& path)
{
    DeleteContents();
    path_ = path;
    modified_ = false;
    return true;
}

}  // namespace kv::framework
