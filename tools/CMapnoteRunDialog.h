#pragma once
// A mapnote dialog whose OK writes a mapnote: the long part (reading the
// features or notes and writing the table) runs off the interface thread
// while the dialog's bar shows how far; Cancel stops it and leaves nothing of
// the table (nor of a database made for it).
#include <QString>
#include <functional>

#include "engine/data/IFeature.h"
#include "tools/CToolRunDialog.h"
#include "tools/MapnoteStore.h"

class QProgressBar;

class CMapnoteRunDialog : public CToolRunDialog {
public:
    CMapnoteRunDialog(int idd, QWidget* parent);

protected:
    // What the run does with the data it reads (the data itself or a reading
    // copy of it): true when the mapnote was written, else false with the
    // reason. run carries the progress, the tick and the cancel flag.
    using MapnoteJob = std::function<bool(IFeatureClass* reader, const kv::tools::MapnoteRun& run, QString* reason)>;

    // The OK's run; OnOK returns false after it (the dialog stays open while
    // the run goes on). A database path that is no GeoPackage is refused in
    // words and the dialog stays. Else job runs in a job over a reading copy
    // of data (data that has none, an edit session's, is read here with the
    // dialog served between rows); job holds what it uses. When the mapnote
    // was written, written is called and the dialog closes as accepted.
    // Cancel ends the dialog cancelled; a failure (or an error raised) shows
    // "Convert Failed" with the reason and ends the dialog cancelled.
    void RunMapnoteJob(const QString& database, IFeatureClass* data, MapnoteJob job, std::function<void()> written);

    QProgressBar* progress_;
};
