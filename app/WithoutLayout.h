#pragma once
// The page layout's part of the application in a program put together without
// the page layout (the test programs of the application and the modules
// beside it): the frame keeps its placeholders in the page's place, Print
// Setup edits the printer's paper alone, and a document file's page is
// neither printed nor exported (the reason names the file). Such a program
// installs it in the page layout's place, once (test programs by linking
// kv_test_without_layout).
#include "app/ILayoutProvider.h"
#include "app/PlaceholderViews.h"

class WithoutLayout : public ILayoutProvider {
public:
    kv::framework::View* makeLayoutView(QWidget* parent) override { return new kv::app::LayoutViewPlaceholder(parent); }
    kv::framework::View* makeRulerView(QWidget* parent) override { return new kv::app::RulerViewPlaceholder(parent); }
    bool printSetup() override { return false; }
    bool printDocumentFile(const QString& path, QPrinter&, QString* error) override { return refuse(path, error); }
    bool exportDocumentFile(const QString& path, const DocumentFileExport&, QString* error) override
    {
        return refuse(path, error);
    }

private:
    static bool refuse(const QString& path, QString* error)
    {
        if (error) *error = QStringLiteral("\"%1\": this program has no page layout.").arg(path);
        return false;
    }
};
