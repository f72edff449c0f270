#include "app/CKvDocManager.h"

bool CKvDocManager::DoPromptFileName(QString& fileName, const QString& title, bool openFile,
                                     kv::framework::SingleDocTemplate* tmpl, QWidget* parent)
{
    // The base builds the filter from the templates' document strings and adds
    // no all-files entry; templates without strings contribute nothing.
    return DocManager::DoPromptFileName(fileName, title, openFile, tmpl, parent);
}
