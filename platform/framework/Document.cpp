#include "platform/framework/Document.h"

namespace kv::framework {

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
