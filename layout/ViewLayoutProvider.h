#pragma once
// The page layout's part of the application (ILayoutProvider): the page and
// ruler views for the frame, and the page view's print setup and printing and
// exporting of document files. The views are made at any time; the rest needs
// the page-layout view, which hands itself in when it is made and takes
// itself back when it goes (without it print setup falls back to the
// printer's paper and the jobs say there is no map window). Installed once
// when the program starts (LayoutServices.cpp).
#include <QPointer>

#include "app/ILayoutProvider.h"

class CLayoutView;

class ViewLayoutProvider : public ILayoutProvider {
public:
    void setView(CLayoutView* view) { view_ = view; }

    kv::framework::View* makeLayoutView(QWidget* parent) override;
    kv::framework::View* makeRulerView(QWidget* parent) override;
    bool printSetup() override;
    bool printDocumentFile(const QString& path, QPrinter& printer, QString* error) override;
    bool exportDocumentFile(const QString& path, const DocumentFileExport& what, QString* error) override;

private:
    QPointer<CLayoutView> view_;
};
