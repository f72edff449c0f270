#pragma once
// The program around the document in a program put together without the
// application (the sample-document maker, the test programs, benchmarks and
// fuzzers of the layers below it): no frame look is stored or taken, no
// template applies, no user customisation is kept, nothing is asked (a
// proposed name stands, no pyramids are built). Such a program installs it in
// the application's place, once (test programs by linking
// kv_test_without_frame).
#include "document/IDocumentHost.h"

class WithoutDocumentHost : public IDocumentHost {
public:
    void serializeWorkspaceState(XmlNode, bool) override {}
    void applyStartupTemplate() override {}
    bool openingCommandLineDocument() override { return false; }
    void serializeUserCustomization(kv::storage::Archive&, int32_t) override {}
    bool canEditDocumentProperties() override { return false; }
    bool editDocumentProperties(QString&, QString&, QString&, QString&) override { return false; }
    bool inputText(const QString&, QString&) override { return true; }
    QSize screenSize() override { return {}; }
    bool buildPyramids(IMapLayer*) override { return false; }
};
