#pragma once
// The one document: its properties, overview settings, datum
// transformations, recent layers, and the new/open/save/close steps of the
// ".kvd" file (XML with the user customisation's compound storage embedded).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <vector>

#include "document/CBookmark.h"
#include "document/DocumentEditEvents.h"
#include "document/IEditTaskControl.h"
#include "engine/carto/ISymbol.h"
#include "engine/geometry/ICoordinateTransformer.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "resources/ids/Ids.h"

class CKestrava3View;
namespace kv::framework {
class CmdUI;
}
struct DocumentContent;

class CKestrava3Doc : public kv::framework::Document {
    Q_OBJECT
public:
    explicit CKestrava3Doc(QObject* parent = nullptr);
    ~CKestrava3Doc() override;

    // The map view that owns the frames; the document is its document.
    void setMapView(CKestrava3View* view);
    CKestrava3View* mapView() const;

    void ResetDocument();
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    // The save itself; a save the user did not ask for (a script's) leaves
    // the recent-file list as it is.
    bool SaveDocumentTo(const QString& path, bool addToRecent);
    void OnCloseDocument();
    // Pending edits and stand-alone table edits are asked about first, then
    // the framework's save prompt decides.
    bool SaveModified() override;
    // The save prompt; once it allows closing, the frame is told to get ready.
    bool CanCloseFrame(kv::framework::FrameWnd* frame) override;
    void DeleteContents() override;
    // Hands the datum transformations to the document's coordinate converter,
    // in list order, in place of what it had (made on first use); the
    // converter's transformations serve every projection of the program.
    void RebuildTransformationCollection();
    kv::com::ComPtr<ICoordinateConverter> coordinateConverter() const { return converter_; }

    // Events of the edit sessions of the document's map frames.
    DocumentEditEvents* editEvents() const { return editEvents_.get(); }
    // The object through which scripts group edits into undo steps: made by
    // editing on first use and kept; none without editing.
    kv::com::ComPtr<IEditTaskControl> GetEditTaskControl();

    // The ".kvd" XML: written to path (atomically); read by
    // ReadDocumentContent, then taken over after the reset (the staged
    // objects move into the document, its view and the control's map).
    // A failed write leaves the old file as it was and gives the reason in *error.
    bool WriteDocumentXml(const QString& path, QString* error = nullptr);
    void TakeDocumentContent(DocumentContent& content);

    // Document Properties: the four texts edited in their dialog; OK keeps
    // them (and marks the document changed), Cancel changes nothing.
    void OnDocumentProperties();
    bool CanEditProperties() const;
    // Commands and accessors of the active frame.
    void OnBookmarkNew();
    void OnGoToBookmark(int id);
    // Update of the Spatial Bookmark menu's first bookmark item (ID_BOOKMARK_FIRST): the
    // menu lists one item per bookmark (the placeholder, disabled, without).
    void OnUpdateBookmarkMenu(kv::framework::CmdUI& ui) const;
    int32_t GetActiveDisplayUnit();
    void SetActiveDisplayUnit(int32_t code);
    int32_t GetActiveMapUnit();
    void SetActiveMapUnit(int32_t code);
    double GetActiveReferenceScale();
    void SetActiveReferenceScale(double scale);
    double GetMetersPerMapUnit();
    // The same, 0 where it cannot be known (the log says why): what the
    // shown coordinates and measurements are converted with.
    double KnownMetersPerMapUnit();
    QString GetDocumentPathName() const { return GetPathName(); }

    // The application's customisation lock (protected form) and its opened
    // flag: the reset clears them, the reader sets the lock, the writer stores
    // it. Unbound, the document keeps its own copy only.
    void bindCustomizationLock(QString* lock, int* opened)
    {
        appLock_ = lock;
        appLockOpened_ = opened;
    }
    // The lock as the file stores it: always the protected form.
    QString customizationLockToStore() const;
    // A "CustomPWD" text as the lock to hold: protected texts unchanged, the
    // reversible form of earlier documents (applied twice) decoded and protected.
    static QString lockFromStoredText(const QString& stored);

    void AddRecentLayer(const QString& path);

    // Each reset for a new or opened document: the frame resets its bars and
    // tool windows (firstReset on the first reset of the program run).
    Q_SIGNAL void frameResetRequested(bool firstReset);
    // The document allowed the frame to close: it marks itself closing, hides
    // its tool windows and stores its workspace state.
    Q_SIGNAL void frameClosing(kv::framework::FrameWnd* frame);
    // A problem met while reading that did not stop the load (shown once the
    // document is open).
    void noteLoadProblem(const QString& text) { loadProblems_ << text; }
    const QStringList& loadProblems() const { return loadProblems_; }

    // Bookmark commands: ID_BOOKMARK_FIRST + index; only this many are routed,
    // so that the user command ids from ID_USER_COMMAND_FIRST stay theirs.
    static constexpr int kFirstBookmarkCommand = kv::ids::ID_BOOKMARK_FIRST;
    static constexpr int kMaxBookmarkCommands = kv::ids::ID_BOOKMARK_LAST - kv::ids::ID_BOOKMARK_FIRST + 1;

    int32_t storageVersion = 100;
    QString Author, Category, Comment, Title;
    uint32_t overviewBackground = 0xFFFFFF;
    kv::com::ComPtr<IFillSymbol> overviewExtentSymbol;
    QStringList recentLayers;
    QString lockPasswordCopy;
    std::vector<kv::com::ComPtr<IGeographicTransform>> transformations;
    std::vector<std::unique_ptr<CBookmark>>* activeBookmarks = nullptr;
    // Read by the frame when it first draws after a load.
    bool firstDrawAfterLoad = false;
    int interactiveSelectionMode = kv::ids::ID_SELECTION_MODE_NEW;
    bool showLayoutFirst = false;
    // Where the open document's compound storage lives while it is open.
    QString temporaryStoragePath() const { return storage_ ? storage_->fileName() : QString(); }

private:
    bool writeStorage(QTemporaryFile& file, QString* error);
    // The document's embedded storage in a new temporary file; null (the
    // failure told) when it cannot be had.
    std::unique_ptr<QTemporaryFile> readStorage(const QString& path);
    void readContents();
    void showMessage(const QString& text) const;
    static QString recentLayerFile();

    QPointer<CKestrava3View> view_;
    QString* appLock_ = nullptr;
    int* appLockOpened_ = nullptr;
    std::unique_ptr<QTemporaryFile> storage_;
    QStringList loadProblems_;
    bool firstReset_ = true;
    double pendingScale_ = 0.0;
    kv::com::ComPtr<IEnvelope> pendingExtent_;
    kv::com::ComPtr<ICoordinateConverter> converter_;
    kv::com::ComPtr<DocumentEditEvents> editEvents_ = kv::com::make<DocumentEditEvents>();
    kv::com::ComPtr<IEditTaskControl> editTaskControl_;
};

// The one message of a document that cannot be opened: the file and the
// reason in words; the result code and interface go to its details and the log.
void ReportDocumentOpenFailure(const QString& path, const QString& reason, const QString& details = {});
// Whether the file can be read as a document at all: a readable regular file
// (a pipe or a device would never end). Else the failed-to-open message
// (AFX_IDP_FAILED_TO_OPEN_DOC) with the reason, and false.
bool DocumentFileOpens(const QString& path);
// Checks a ".kvd" before it is opened: a readable regular file (else the
// failed-to-open message AFX_IDP_FAILED_TO_OPEN_DOC), XML (else message
// IDS_ERRORS_EXIST_IN_THE_FILE), root "root" with a "Doc" child (else
// refused without a message).
bool ValidateDocumentFile(const QString& path, CKestrava3Doc& doc);
// Writes the embedded storage of the file into the temporary file (an empty
// storage with an empty "Contents" when there is none); false when the file
// is not a document or the embedded storage is damaged.
bool ExtractEmbeddedStorage(const QString& documentPath, CKestrava3Doc& doc, const QString& temporaryPath,
                            QString* error = nullptr);
// Writes a compound storage whose "Contents" stream holds 101, 0, 0, 0 and
// the user customisation; false (the reason in *error) when it cannot be written.
bool WriteDocumentStorage(const QString& storagePath, CKestrava3Doc& doc, QString* error = nullptr);
