// kvmakesample [output.kvd]: writes the sample document beside the sample
// data ($KESTRAVA_DATA/samples) or to the given path.
#include <QApplication>
#include <QDir>
#include <QTextStream>

#include "document/SampleDocument.h"
#include "document/WithoutAutomationEvents.h"
#include "document/WithoutDocumentFrame.h"
#include "document/WithoutDocumentHost.h"
#include "document/WithoutEditing.h"
#include "document/WithoutMapContents.h"
#include "document/WithoutPageLayout.h"
#include "document/WithoutMapWindows.h"
#include "document/WithoutTableContents.h"
#include "document/WithoutUserTools.h"
#include "platform/framework/CharacterLocale.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the program does, after Qt has set the C library's locale.
    kv::framework::KeepPlainAsciiCaseMapping();
    // The sample maker links no editing: the view it draws the sample in
    // edits nothing.
    static WithoutEditing noEditing;
    frameEditingSlot().install(noEditing);
    mapViewEditToolsSlot().install(noEditing);
    // Nor automation: no client hears the document's events, no user tool
    // written in Python is current.
    static WithoutAutomationEvents noAutomation;
    automationEventsSlot().install(noAutomation);
    static WithoutUserTools noUserTools;
    userToolEventsSlot().install(noUserTools);
    // Nor the panes: no contents follow the sample's maps and tables.
    static WithoutMapContents noMapContents;
    mapContentsSlot().install(noMapContents);
    static WithoutTableContents noTableContents;
    tableContentsSlot().install(noTableContents);
    // Nor the page layout: the sample is written without a page.
    static WithoutPageLayout noPageLayout;
    pageLayoutSlot().install(noPageLayout);
    // Nor the map windows: nothing is identified or measured on the sample.
    static WithoutMapWindows noMapWindows;
    mapWindowsSlot().install(noMapWindows);
    // Nor the application: no frame shows the sample being made, nothing is asked.
    static WithoutDocumentFrame noFrame;
    documentFrameSlot().install(noFrame);
    static WithoutDocumentHost noHost;
    documentHostSlot().install(noHost);
    QString data = qEnvironmentVariable("KESTRAVA_DATA");
    if (data.isEmpty()) data = QDir::home().filePath(".cache/kestrava/sample-data");
    const QString samples = QDir(data).filePath("samples");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(samples).filePath("sample.kvd");
    QString error;
    if (!BuildSampleDocument(samples, out, &error)) {
        QTextStream(stderr) << "kvmakesample: " << error << "\n";
        return 1;
    }
    QTextStream(stdout) << out << "\n";
    return 0;
}
