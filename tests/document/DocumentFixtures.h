#pragma once
// Shared set-ups of the document tests: a document with its (hidden) map view,
// and a shown view of 600 x 400 with its document.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <memory>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

// A new document bound to a map view that is never shown.
struct DocumentSession {
    DocumentSession()
    {
        ::RegisterDocumentClasses();
        view = new CKestrava3View;
        doc = std::make_unique<CKestrava3Doc>();
        doc->setMapView(view);
        doc->OnNewDocument();
    }
    ~DocumentSession()
    {
        doc.reset();
        delete view;
    }
    CKestrava3View* view;
    std::unique_ptr<CKestrava3Doc> doc;
};

// A shown view of 600 x 400 with its new document and default view settings.
struct ShownViewFixture : ::testing::Test {
    CKestrava3View* view = nullptr;
    std::unique_ptr<CKestrava3Doc> doc;

    void SetUp() override
    {
        mapViewSettings() = MapViewSettings{};
        view = new CKestrava3View;
        view->resize(600, 400);
        doc = std::make_unique<CKestrava3Doc>();
        doc->setMapView(view);
        view->SetDocument(doc.get());
        doc->OnNewDocument();
        view->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        doc.reset();
        delete view;
    }
};

inline QString sample(const char* name) { return QString::fromStdString(samplePath(name)); }

}  // namespace kv::test
