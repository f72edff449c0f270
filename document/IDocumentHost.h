#pragma once
// The program around the document, as the document and the map view reach
// it through a document's life: the look of the frame stored with a document
// and the start-up template of a new one, the user customisation stored in
// the document, the new document that precedes opening one named on the
// command line, and the questions the program asks for the document (its
// properties, a name, building raster pyramids). The application implements
// it and installs it when the program starts; while the application object
// (or its frame, for what the frame answers) is not there, every call does
// nothing and every question gets its neutral answer. A program (or a test
// program) without the application installs WithoutDocumentHost.
#include <QSize>
#include <QString>
#include <cstdint>

#include "common/xml/XmlTypes.h"
#include "engine/carto/IMap.h"
#include "platform/framework/InstalledInterface.h"

namespace kv::storage {
class Archive;
}

class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;

    // The frame's look (bars, docking, toolbar options, default graphic
    // styles) written into a document's template element, or read from it
    // (taken only when the user's settings say documents bring their look).
    virtual void serializeWorkspaceState(XmlNode element, bool loading) = 0;
    // A new document: the frame takes the start-up template's look.
    virtual void applyStartupTemplate() = 0;
    // True while the new document that precedes opening a document named on
    // the command line is made (it gets no reset, template or event of its own).
    virtual bool openingCommandLineDocument() = 0;
    // The user customisation (the user's own commands and bars) in the
    // document's embedded "Contents" stream, written or read in the version
    // the stream was stored in.
    virtual void serializeUserCustomization(kv::storage::Archive& archive, int32_t storageVersion) = 0;

    // Whether the Document Properties dialog can be shown.
    virtual bool canEditDocumentProperties() = 0;
    // The Document Properties dialog over the four texts; false when cancelled.
    virtual bool editDocumentProperties(QString& title, QString& author, QString& category, QString& comment) = 0;
    // One-line text input with a prompt, over a proposed text; false when
    // cancelled. With nobody to ask, the proposed text stands (true).
    virtual bool inputText(const QString& prompt, QString& text) = 0;

    // The screen's size in pixels: a raster at least this large is offered pyramids.
    virtual QSize screenSize() = 0;
    // A raster layer at least as large as the screen and without pyramids
    // was added: true when pyramids are to be built for it (the user's
    // setting says build, or says ask and the user says yes in the modal prompt).
    virtual bool buildPyramids(IMapLayer* layer) = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IDocumentHost>& documentHostSlot();
IDocumentHost& documentHost();
