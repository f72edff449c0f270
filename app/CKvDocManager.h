#pragma once
// The document manager: its file prompt offers the document filter only, with
// no entry for all files.
#include "platform/framework/DocManager.h"

class CKvDocManager : public kv::framework::DocManager {
public:
    bool DoPromptFileName(QString& fileName, const QString& title, bool openFile,
                          kv::framework::SingleDocTemplate* tmpl, QWidget* parent = nullptr) override;
};
