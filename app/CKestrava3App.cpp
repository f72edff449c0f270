#include "app/CKestrava3App.h"
#include "app/ProxySettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextStream>

#include "app/AppStrings.h"
#include "app/BarRegistryKeys.h"
#include "app/CAboutDlg.h"
#include "common/files/RunTempFiles.h"
#include "app/IAutomationServer.h"
#include "app/CKvApp.h"
#include "app/CKvDocManager.h"
#include "app/CMainFrame.h"
#include "app/CSDIDocTemplate.h"
#include "app/CompanionPrograms.h"
#include "app/CustomizationLock.h"
#include "app/CSplashWnd.h"
#include "app/ILayoutProvider.h"
#include "app/FrameForDocument.h"
#include "app/ProgramForDocument.h"
#include "app/IUserScripts.h"
#include "document/IUserToolEvents.h"
#include "document/IAutomationEvents.h"
#include "document/ITableContents.h"
#include "document/IMapContents.h"
#include "document/IDocumentHost.h"
#include "document/IDocumentFrame.h"
#include "app/OpenNotes.h"
#include "app/PrinterDefaults.h"
#include "app/ProgramFolder.h"
#include "platform/com/NumberChars.h"
#include "app/ViewSwitching.h"
#include "app/PlaceholderViews.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/MapViewPrinting.h"
#include "document/DocumentNetworkAccess.h"
#include "document/DocumentWiring.h"
#include "document/IFrameEditing.h"
#include "document/IMapWindows.h"
#include "document/IMapViewEditTools.h"
#include "document/IPageLayout.h"
#include "document/SampleDocument.h"
#include "engine/data/CodePages.h"
#include "engine/editing/VertexStretch.h"
#include "engine/formats/WholeFileCopy.h"
#include "platform/com/RegistryClassLookup.h"
#include "common/strings/Localizer.h"
#include "common/strings/LocalizedStrings.h"
#include "platform/com/ComObject.h"
#include "platform/framework/Document.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"
#include "resources/icons/CommandIconNames.h"
#include "resources/ids/Ids.h"

using namespace kv::registry;
using namespace kv::ids;

namespace {

CKestrava3App* g_theApp = nullptr;

std::string classesKey(const std::string& sub) { return kv::registry::keys::kClassesPrefix + sub; }

}  // namespace

CKestrava3App::CKestrava3App(QStringList arguments) : args_(std::move(arguments))
{
    g_theApp = this;
    // A start-up default, not stored: each run starts with it.
    addThousandsSeparators = true;
    // Global commands of the application's message map.
    onCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    onCommand(ID_FILE_OPEN, [this] {
        QString name;
        if (docManager() && docManager()->DoPromptFileName(name, QString(), true, nullptr, mainWindow()))
            OpenDocumentFile(name);
    });
    onCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    onCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    // While the page is shown its view prints it; without a page-layout view only the map view prints.
    onUpdate(ID_FILE_PRINT, [this](kv::framework::CmdUI& ui) {
        ui.Enable(shownMapView() && !kv::app::frameForDocument().layoutViewActive());
    });
    onCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST,
                   [this](int id) { OnOpenRecentFile(id); });
    onUpdate(ID_FILE_MRU_FILE1, [this](kv::framework::CmdUI& ui) { OnUpdateRecentFileMenu(ui); });
    onCommand(ID_APP_EXIT, [this] {
        if (mainWindow()) mainWindow()->close();
    });
    onCommand(ID_APP_ABOUT, [this] {
        CAboutDlg about(mainWindow());
        about.DoModal();
    });
    for (const CompanionProgram& program : CompanionPrograms()) {
        onCommand(program.command, [this, id = program.command] { StartCompanionProgram(id, language, GetAppFolder()); });
        // Always offered: one that is not installed says so when chosen.
        onUpdate(program.command, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
    }
}

CKestrava3App::~CKestrava3App()
{
    frame_.reset();
    UnloadExtensions();
    // An application ended without ExitInstance must not leave the document
    // services calling into it.
    if (g_theApp == this) releaseDocumentHost();
    // Extensions may hold the application object longer: it answers empty from now on.
    if (kvApp_) kvApp_->detach();
    if (g_theApp == this) g_theApp = nullptr;
}

CKestrava3App* CKestrava3App::theApp() { return g_theApp; }

void CKestrava3App::releaseDocumentHost()
{
    // What the program lent the map view goes with it.
    kv::app::programForDocument().takeBack();
}

void CKestrava3App::SetProgramFolder(const QString& folder) { kv::app::setProgramFolder(folder); }

void CKestrava3App::note(const QString& text)
{
    notes_ << text;
    qInfo().noquote() << text;
    kv::app::frameForDocument().setStatusText(text);
}

QString CKestrava3App::GetAppFolder(bool programFile) const
{
    return programFile ? kv::app::programFile() : kv::app::programFolder();
}

QString CKestrava3App::GetIconXmlPath(int kind) const { return kv::app::iconListPath(kind); }

CMainFrame* CKestrava3App::mainFrame() const { return frame_.get(); }

kv::framework::MenuResource CKestrava3App::LoadMenu(int menuId) const { return resources_.menu(menuId); }

CKestrava3App::CommandLine CKestrava3App::ParseCommandLine(const QStringList& args)
{
    CommandLine cl;
    int printToParams = 0;  // printer, driver and port follow the document of /pt
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-'))) {
            QString name = a;
            while (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
            name = name.toLower();
            bool known = true;
            if (name == QLatin1String("embedding")) cl.embedding = true;
            else if (name == QLatin1String("automation"))
                cl.automation = true;
            else if (name == QLatin1String("regserver") || name == QLatin1String("register"))
                cl.shell = CommandLine::AppRegister;
            else if (name == QLatin1String("unregserver") || name == QLatin1String("unregister"))
                cl.shell = CommandLine::AppUnregister;
            else if (name == QLatin1String("p") || name == QLatin1String("print"))
                cl.shell = CommandLine::FilePrint;
            else if (name == QLatin1String("pt") || name == QLatin1String("print-to"))
                cl.shell = CommandLine::FilePrintTo;
            else if (name == QLatin1String("pp") || name == QLatin1String("print-page"))
                cl.shell = CommandLine::FilePrintPage;
            else if (name == QLatin1String("xp") || name == QLatin1String("export-page"))
                cl.shell = CommandLine::FileExportPage;
            else if (name == QLatin1String("xm") || name == QLatin1String("export-map"))
                cl.shell = CommandLine::FileExportMap;
            else if (name == QLatin1String("h") || name == QLatin1String("help") || name == QLatin1String("?"))
                cl.help = true;
            else
                known = false;
            if (known) continue;
            // A path starts with "/" here: only a word with "-" is an unknown switch.
            if (a.startsWith(QLatin1Char('-'))) {
                cl.ignored << a;
                continue;
            }
        }
        if (cl.fileName.isEmpty()) {
            cl.fileName = a;
            if (cl.shell == CommandLine::FileNew) cl.shell = CommandLine::FileOpen;
        } else if (cl.shell == CommandLine::FilePrintTo && printToParams < 3) {
            if (printToParams++ == 0) cl.printerName = a;
        } else if (cl.shell == CommandLine::FilePrintPage && printToParams == 0) {
            printToParams = 1;
            cl.printerName = a;
        } else if ((cl.shell == CommandLine::FileExportPage || cl.shell == CommandLine::FileExportMap) &&
                   printToParams < 2) {
            // The file to write, then its dots per inch.
            if (printToParams++ == 0)
                cl.outputPath = a;
            else
                cl.dpi = kv::com::leadingIntFromChars(a.toStdString());
        } else {
            cl.ignored << a;
        }
    }
    return cl;
}

bool CKestrava3App::UpdateRegistryAppId(bool reg)
{
    const std::string appIdKey = classesKey(std::string("AppID\\") + kAppId);
    const std::string exeKey = classesKey("AppID\\Kestrava3.EXE");
    if (!reg) {
        RegDeleteTree(HKEY_CURRENT_USER, appIdKey.c_str());
        RegDeleteTree(HKEY_CURRENT_USER, exeKey.c_str());
        return true;
    }
    Key a = Key::create(HKEY_CURRENT_USER, appIdKey);
    Key e = Key::create(HKEY_CURRENT_USER, exeKey);
    return a && e && a.setString("", "Kestrava3") && e.setString("AppID", kAppId);
}

bool CKestrava3App::RegisterServer(bool reg)
{
    // The creatable classes register themselves with the automation server;
    // here the program's type library entry.
    const std::string tlb = classesKey(std::string("TypeLib\\") + kTypeLibId);
    if (!reg) {
        RegDeleteTree(HKEY_CURRENT_USER, tlb.c_str());
        return true;
    }
    Key k = Key::create(HKEY_CURRENT_USER, tlb + "\\1.0");
    if (!k || !k.setString("", "Kestrava3 1.0 Type Library")) return false;
    Key p = Key::create(HKEY_CURRENT_USER, tlb + "\\1.0\\0\\linux64");
    const QString path = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/Kestrava3.tlb")).absoluteFilePath();
    return p && p.setString("", path.toStdString());
}

void CKestrava3App::registerShellFileTypes()
{
    Key ext = Key::create(HKEY_CURRENT_USER, classesKey(".kvd"));
    Key type = Key::create(HKEY_CURRENT_USER, classesKey("Kestrava3.Document"));
    if (ext) ext.setString("", "Kestrava3.Document");
    if (type) type.setString("", "Kestrava Document");
}

void CKestrava3App::findPythonHome()
{
    pythonHome.clear();
    // 64-bit systems keep the 32-bit Python under WOW6432Node.
    Key k = Key::open(HKEY_LOCAL_MACHINE, kv::registry::keys::kPythonInstallMachine);
    if (!k) k = Key::open(HKEY_CURRENT_USER, kv::registry::keys::kPythonInstallUser);
    if (k)
        if (auto v = k.getString("")) pythonHome = QString::fromStdString(*v);
    if (pythonHome.isEmpty()) pythonHome = QStringLiteral(KV_EMBEDDED_PYTHON_HOME);
}

void CKestrava3App::addDocTemplates()
{
    setDocManager(std::make_unique<CKvDocManager>());
    const QString docStrings = QStringLiteral(
        "Kestrava Desktop\nUntitled\nKestrava\nKestrava Desktop Documents (*.kvd)\n.kvd\nKestrava3.Document\nKestrava Document");
    const QString layoutStrings = QStringLiteral("Kestrava Desktop\n\n\n\n\n\n");
    using namespace kv::app;
    auto add = [&](int res, const QString& s, const QMetaObject* cls, auto factory, int g, int r, int c) {
        docManager()->AddDocTemplate(std::make_unique<CSDIDocTemplate>(res, s, cls, factory, g, r, c));
    };
    add(
        IDR_MAINFRAME, docStrings, &CKestrava3View::staticMetaObject,
        [](QWidget* p) -> kv::framework::View* { return new CKestrava3View(p); }, -1, 0, 0);
    add(
        IDR_LAYOUT_TEMPLATE, layoutStrings, &RulerCornerPlaceholder::staticMetaObject,
        [](QWidget* p) -> kv::framework::View* { return new RulerCornerPlaceholder(p); }, 0, 0, 0);
    add(
        IDR_LAYOUT_TEMPLATE, layoutStrings, &RulerViewPlaceholder::staticMetaObject,
        [](QWidget* p) { return layoutProvider().makeRulerView(p); }, 0, 0, 1);
    add(
        IDR_LAYOUT_TEMPLATE, layoutStrings, &RulerViewPlaceholder::staticMetaObject,
        [](QWidget* p) { return layoutProvider().makeRulerView(p); }, 0, 1, 0);
    add(
        IDR_LAYOUT_TEMPLATE, layoutStrings, &LayoutViewPlaceholder::staticMetaObject,
        [](QWidget* p) { return layoutProvider().makeLayoutView(p); }, 0, 1, 1);
}

void CKestrava3App::syncMapViewSettings()
{
    MapViewSettings& m = mapViewSettings();
    static_cast<CustomSettings&>(m) = *this;
    m.programFolder = GetAppFolder();
    // Tables that name no code page of their own are opened in the chosen one from now on.
    kv::engine::setDefaultTableCodePage(tableCodePage);
    // Every vertex move of the sketch (a drag, a typed coordinate, Move Vertex) follows the choice.
    kv::engine::setStretchWhenVertexMoves(sizingwhenmovevertex != 0);
    // The document asks this program its settings and questions from now on.
    kv::app::programForDocument().lend(*this, customization, openingCommandLineDocument);
}

bool CKestrava3App::OnFileNew()
{
    // The document in the frame is replaced: ask to save its changes first.
    if (document_ && frame_ && !document_->SaveModified()) return false;
    if (!document_) {
        RegisterDocumentClasses();
        kv::com::useRegistryClassLookup();
        syncMapViewSettings();
        auto doc = std::make_unique<CKestrava3Doc>();
        doc->bindCustomizationLock(&customizationLock, &customizationOpened);
        doc->SetTitle(QStringLiteral("Untitled"));
        InstallDocumentCommands(*doc);
        doc->onCommand(ID_TOOLS_EXTENSION_MANAGER, [this] { OnExtensionManager(); });
        document_ = std::move(doc);
    }
    if (!frame_ && !makeFrame()) return false;
    if (!document_->OnNewDocument()) return false;
    Q_EMIT moments_.documentMade();
    return true;
}

bool CKestrava3App::makeFrame()
{
    // The frame's views come from the document templates.
    if (!docManager()) return false;
    frame_ = std::make_unique<CMainFrame>(
        ProgramParts{resources_, *this, customization, *docManager(), *document_, moments_}, GetAppTitleText());
    CMainFrame* frame = frame_.get();
    setMainWindow(frame);
    if (showSplash) CSplashWnd::ShowSplashScreen(frame);
    // What the frame asks of the program goes through the application.
    QObject::connect(frame, &CMainFrame::extensionsToStop, frame, [this] { UnloadExtensions(); });
    QObject::connect(frame, &CMainFrame::extensionsDue, frame, [this](ExtensionBarHost& bars) { LoadExtensions(bars); });
    QObject::connect(frame, &CMainFrame::settingsDue, frame, [this] { SaveSettingsAtClose(); });
    QObject::connect(frame, &CMainFrame::optionsApplied, frame, [this] { syncMapViewSettings(); });
    QObject::connect(frame, &CMainFrame::languageChosen, frame, [this] {
        languageChanged = true;
        SaveCustomSettings();
    });
    QObject::connect(frame, &CMainFrame::documentFileDropped, frame, [this](const QString& path) { OpenDocumentFile(path); });
    // The document reaches this frame's look from now on, and so do the extensions.
    QObject::connect(frame, &CMainFrame::partsCreated, frame, [this, frame] {
        kv::app::programForDocument().setFrame(frame);
        if (kvApp_) kvApp_->setWindow(frame, &frame->extensionPanels());
    });
    // The map view, the document and the subsystems reach this frame from now on.
    QObject::connect(frame, &CMainFrame::mapViewReady, frame, [frame] { kv::app::frameForDocument().setFrame(frame); });
    // The map view, the document and the subsystems reach the frame no more.
    QObject::connect(frame, &CMainFrame::partsDestroyed, frame, [] {
        kv::app::frameForDocument().setFrame(nullptr);
        kv::app::programForDocument().setFrame(nullptr);
    });
    if (frame->OnCreate() != 0) {
        frame_.reset();
        setMainWindow(nullptr);
        return false;
    }
    return true;
}

CKestrava3View* CKestrava3App::shownMapView() const
{
    auto* doc = qobject_cast<CKestrava3Doc*>(document_.get());
    return frame_ && doc ? doc->mapView() : nullptr;
}

bool CKestrava3App::OpenDocumentFile(const QString& path)
{
    if (!document_ && !OnFileNew()) return false;
    if (!QFileInfo::exists(path)) {
        ReportMissingFile(path);
        return false;
    }
    if (!document_->SaveModified()) return false;
    const bool opened = document_->OnOpenDocument(path);
    Q_EMIT moments_.documentOpened(opened);
    return opened;
}

bool CKestrava3App::CheckCustomizationPassword()
{
    return ::CheckCustomizationPassword(customizationLock, customizationOpened, mainWindow());
}

short CKestrava3App::DefaultPaperCode() const
{
    const QPageSize size(QSizeF(pageWidth, pageHeight), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyOrientationMatch);
    return size.id() == QPageSize::Custom ? short(0) : short(size.windowsId());
}

short CKestrava3App::DefaultOrientation() const { return pageWidth > pageHeight ? 2 : 1; }

QPrinter* CKestrava3App::GetPrinterDefaults()
{
    if (!GetAppPrinterDefaults()) {
        SetAppPrinterDefaults(std::make_unique<QPrinter>());
        // A page of no standard paper keeps the printer's own paper.
        if (const short paper = DefaultPaperCode())
            SetPrinterPaperDefaults(paper, DefaultOrientation());
        else if (QPrinter* p = GetAppPrinterDefaults())
            p->setPageOrientation(DefaultOrientation() == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    return GetAppPrinterDefaults();
}

void CKestrava3App::OnFilePrintSetup()
{
    // The page's print setup edits the same printer and page; without a page
    // the printer's paper alone is edited.
    QPrinter* printer = GetPrinterDefaults();
    if (layoutProvider().printSetup() || !printer) return;
    QPageSetupDialog dialog(printer, mainWindow());
    kv::framework::UiSeam::runModal(dialog);
}

namespace {

// Why a job of the command line failed goes to the standard error too: the
// script that started it has no window to read it from.
void tellCommandLine(const QString& text) { QTextStream(stderr) << "Kestrava: " << text << Qt::endl; }

// A print or export that failed: on the command line (no window was
// shown) the reason goes to the standard error only, since no one is there
// to close a box and the script learns it from the exit code; else in a box.
void printFailed(const QString& text)
{
    const CKestrava3App* app = CKestrava3App::theApp();
    if (app && !app->mainWindowShown) {
        tellCommandLine(text);
        return;
    }
    kv::framework::UiSeam::messageBox(text, QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR,
                                      kv::framework::Application::instance()->mainWindow());
}

}  // namespace

void CKestrava3App::OnFilePrint()
{
    CKestrava3View* view = shownMapView();
    if (!view || kv::app::frameForDocument().layoutViewActive()) return;
    QPrinter* printer = GetPrinterDefaults();
    if (!printer) return;
    QPrintDialog dialog(printer, mainWindow());
    if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return;
    if (!view->printing().PrintToPrinter(*printer)) printFailed(QStringLiteral("The map could not be printed."));
}

namespace {

// The printer of a name: a printer of the system, or a PDF file for a name
// ending ".pdf"; it starts from the defaults' paper. Null (and told) when
// there is no such printer.
std::unique_ptr<QPrinter> namedPrinter(const QString& printerName, const QPrinter& defaults)
{
    auto named = std::make_unique<QPrinter>();
    named->setPageLayout(defaults.pageLayout());
    if (!QPrinterInfo::printerInfo(printerName).isNull()) {
        named->setPrinterName(printerName);
    } else if (printerName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        named->setOutputFormat(QPrinter::PdfFormat);
        named->setOutputFileName(printerName);
    } else {
        printFailed(QStringLiteral("The printer \"%1\" was not found; nothing was printed.").arg(printerName));
        return nullptr;
    }
    return named;
}

// The printer a print goes to: the defaults, or the named one (kept in
// owned); null when the name is of no printer.
QPrinter* choosePrinter(const QString& printerName, QPrinter& defaults, std::unique_ptr<QPrinter>& owned)
{
    if (printerName.isEmpty()) return &defaults;
    owned = namedPrinter(printerName, defaults);
    return owned.get();
}

}  // namespace

bool CKestrava3App::PrintDirect(const QString& printerName)
{
    CKestrava3View* view = shownMapView();
    QPrinter* defaults = GetPrinterDefaults();
    if (!view || !defaults) {
        printFailed(QStringLiteral("Nothing was printed: the program has no map window to print from."));
        return false;
    }
    // Without a printer of the system the defaults are a PDF file of no name.
    if (printerName.isEmpty() && defaults->outputFormat() == QPrinter::PdfFormat &&
        defaults->outputFileName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        printFailed(QStringLiteral("Nothing was printed: this computer has no printer. Name a printer, or a file "
                                   "ending .pdf to print into, after /pt."));
        return false;
    }
    std::unique_ptr<QPrinter> named;
    QPrinter* printer = choosePrinter(printerName, *defaults, named);
    if (!printer) return false;
    if (view->printing().PrintToPrinter(*printer)) return true;
    printFailed(QStringLiteral("The map could not be printed on \"%1\".")
                    .arg(printerName.isEmpty() ? printer->printerName() : printerName));
    return false;
}

bool CKestrava3App::PrintDocumentFilePage(const QString& path, const QString& printerName)
{
    QPrinter* defaults = GetPrinterDefaults();
    if (!defaults) {
        printFailed(QStringLiteral("\"%1\" was not printed: this program has no printer settings.").arg(path));
        return false;
    }
    std::unique_ptr<QPrinter> named;
    QPrinter* printer = choosePrinter(printerName, *defaults, named);
    if (!printer) return false;
    QString error;
    if (layoutProvider().printDocumentFile(path, *printer, &error)) return true;
    printFailed(QStringLiteral("Nothing was printed from %1").arg(error));
    return false;
}

bool CKestrava3App::ExportDocumentFile(const QString& path, bool layout, const QString& outputPath, int dpi,
                                      bool grayscale, int mapId)
{
    DocumentFileExport what;
    what.outputPath = outputPath;
    what.layout = layout;
    what.dpi = dpi;
    what.grayscale = grayscale;
    what.mapId = mapId;
    // No window was shown: the map comes out at the size of the map window
    // the document was saved from.
    what.storedWindowSize = !mainWindowShown;
    QString error;
    if (layoutProvider().exportDocumentFile(path, what, &error)) return true;
    printFailed(QStringLiteral("Nothing was exported from %1").arg(error));
    return false;
}

void CKestrava3App::SaveSettingsAtClose()
{
    SaveCustomSettings();
    // Written now, while the frame can still tell the user that it failed.
    std::string error;
    if (!flushAll(&error))
        kv::framework::UiSeam::messageBox(
            QStringLiteral("The settings and the arrangement of the window could not be saved; the changes made to "
                           "them in this session will be lost.\n\n%1")
                .arg(QString::fromStdString(error)),
            QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, mainWindow());
}

bool CKestrava3App::KeepsRunningWithoutWindow() const
{
    // An automation start lives while clients hold objects.
    return automationStart_ && kv::com::ObjectCounter::live().load() > 0;
}

QString CKestrava3App::CommandLineUsage()
{
    return QStringLiteral(
        "Usage: Kestrava [document.kvd]\n"
        "       Kestrava /p document.kvd                 print the document on the default printer\n"
        "       Kestrava /pt document.kvd printer        print it on the named printer\n"
        "       Kestrava /pp document.kvd [printer]      print the document's page layout without showing it\n"
        "       Kestrava /xp document.kvd file [dpi]     export the page layout to a picture or PDF file\n"
        "       Kestrava /xm document.kvd file [dpi]     export the map to a picture or PDF file\n"
        "       Kestrava -Automation                     serve automation clients on the session bus, without a window\n"
        "       Kestrava /regserver | /unregserver       register or unregister the automation server\n"
        "Switches start with \"/\" or \"-\" and may be written in full: /print, /print-to, /print-page,\n"
        "/export-page, /export-map. -h, --help, /? show this text.\n");
}

bool CKestrava3App::InitInstance()
{
    // Asked for the usage: shown, and nothing else starts (no window, no settings read or written).
    if (ParseCommandLine(args_).help) {
        QTextStream(stdout) << CommandLineUsage();
        return false;
    }
    // The document and the tables call up into editing and the map windows
    // through these: a program put together without their owner stops here,
    // naming what is missing, before any document opens.
    frameEditing();
    mapViewEditTools();
    mapWindows();
    // The frame makes the page layout's views and the document keeps its page through these.
    layoutProvider();
    pageLayout();
    // The bars' user controls run their scripts through automation's Python.
    userScripts();
    // The document and the map view reach the frame, the contents panes and
    // automation through these; the program serves clients through the last.
    documentFrame();
    documentHost();
    mapContents();
    tableContents();
    automationEvents();
    userToolEvents();
    automationServer();
    // Whatever opens data from here on tells what the open settled on its own.
    StartTellingOpenNotes();
    // Indexed copies of large sources that ended programs left behind.
    kv::engine::WholeFileCopy::removeStale();
    // Documents' storage files that killed runs left in the temporary folder.
    RemoveTempFilesOfEndedRuns(QStringLiteral("_Kv"));
    // The program's own picture: the frame, its dialogs and the About box show it.
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(QIcon(kv::icons::ownIconPath(QStringLiteral("program"))));
    LoadStdProfileSettings(5);
    LoadCustomSettings();
    // Remote data is read through the system's proxy with the user's login.
    ApplyProxySettings(SystemProxyServer(), conectionAccount, conectionPassword);
    LoadLanguagePackage();
    addDocTemplates();
    registerShellFileTypes();
    cmdInfo_ = ParseCommandLine(args_);
    // Scripted runs (KESTRAVA_NO_SPLASH, the test programs) and printing start without the splash.
    showSplash = showsplash != 0 && qEnvironmentVariableIsEmpty("KESTRAVA_NO_SPLASH") &&
                 cmdInfo_.shell != CommandLine::FilePrint && cmdInfo_.shell != CommandLine::FilePrintTo &&
                 cmdInfo_.shell != CommandLine::FilePrintPage && cmdInfo_.shell != CommandLine::FileExportPage &&
                 cmdInfo_.shell != CommandLine::FileExportMap;
    for (const QString& f : cmdInfo_.ignored)
        note(f.startsWith(QLatin1Char('-')) ? QStringLiteral("Unknown command-line flag ignored: %1").arg(f)
                                            : QStringLiteral("Only one document is opened; \"%1\" is ignored.").arg(f));
    if (cmdInfo_.embedding || cmdInfo_.automation) {
        automationStart_ = true;
        QString why;
        if (!automationServer().start(true, &why)) {
            tellCommandLine(QStringLiteral("The automation server could not start: %1").arg(why));
            exitCode_ = 1;
            return false;
        }
        // Serving clients is all a run without a window starts up to do.
        startupFinished = true;
        return true;
    }
    if (cmdInfo_.shell == CommandLine::AppUnregister || cmdInfo_.shell == CommandLine::AppRegister) {
        const bool reg = cmdInfo_.shell == CommandLine::AppRegister;
        UpdateRegistryAppId(reg);
        RegisterServer(reg);
        QString why;
        if (!automationServer().registerServer(reg, &why)) {
            tellCommandLine(why);
            exitCode_ = 1;
        }
        flushAll();
        return false;
    }
    RegisterServer(true);
    const bool batch = cmdInfo_.shell == CommandLine::FilePrint || cmdInfo_.shell == CommandLine::FilePrintTo ||
                       cmdInfo_.shell == CommandLine::FilePrintPage || cmdInfo_.shell == CommandLine::FileExportPage ||
                       cmdInfo_.shell == CommandLine::FileExportMap;
    // Other programs may drive this one too; without a session bus it runs
    // alone. A print or export job ends by itself and serves no clients.
    if (!batch) {
        QString why;
        if (!automationServer().start(false, &why)) note(QStringLiteral("Automation clients cannot reach this program: %1").arg(why));
    }
    // Printing and exporting from the command line have nobody to ask: data
    // on the network stays offline unless the document was allowed before.
    if (batch) SetNetworkQuestionsUnattended(true);
    if (!cmdInfo_.fileName.isEmpty()) {
        openingCommandLineDocument = true;
        const bool made = OnFileNew();
        openingCommandLineDocument = false;
        if (!made || !mainWindow()) {
            tellCommandLine(QStringLiteral("\"%1\" was not opened: the program could not make its window and "
                                           "first document to open it in.")
                                .arg(cmdInfo_.fileName));
            exitCode_ = 1;
            return false;
        }
    }
    switch (cmdInfo_.shell) {
    case CommandLine::FileNew:
        if (!OnFileNew()) return false;
        break;
    case CommandLine::FileOpen:
        // A file that cannot be opened leaves a new document as any start
        // makes it (the one made for the opening was left unprepared).
        if (!OpenDocumentFile(cmdInfo_.fileName) && !OnFileNew()) return false;
        break;
    case CommandLine::FilePrint:
    case CommandLine::FilePrintTo: {
        // Prints the named document without showing the frame, then ends.
        bool printed = false;
        if (cmdInfo_.fileName.isEmpty()) {
            printFailed(QStringLiteral("Nothing was printed: name the document to print after /p or /pt."));
        } else if (!OpenDocumentFile(cmdInfo_.fileName)) {
            tellCommandLine(QStringLiteral("Nothing was printed: \"%1\" could not be opened.").arg(cmdInfo_.fileName));
        } else {
            printed = PrintDirect(cmdInfo_.shell == CommandLine::FilePrintTo ? cmdInfo_.printerName : QString());
        }
        // A script tells by the exit code whether the job was done.
        if (!printed) exitCode_ = 1;
        return false;
    }
    case CommandLine::FilePrintPage:
        // The document's page prints without the document being opened or shown.
        if (cmdInfo_.fileName.isEmpty()) {
            printFailed(QStringLiteral("Nothing was printed: name the document to print after /pp."));
            exitCode_ = 1;
        } else if (!PrintDocumentFilePage(cmdInfo_.fileName, cmdInfo_.printerName)) {
            exitCode_ = 1;
        }
        return false;
    case CommandLine::FileExportPage:
    case CommandLine::FileExportMap:
        // The document's page or map is written without the document being opened or shown.
        if (cmdInfo_.fileName.isEmpty() || cmdInfo_.outputPath.isEmpty()) {
            printFailed(QStringLiteral("Nothing was exported: name the document and the file to write after /xp or /xm."));
            exitCode_ = 1;
        } else if (!ExportDocumentFile(cmdInfo_.fileName, cmdInfo_.shell == CommandLine::FileExportPage,
                                       cmdInfo_.outputPath, cmdInfo_.dpi > 0 ? cmdInfo_.dpi : 96)) {
            exitCode_ = 1;
        }
        return false;
    default:
        break;
    }
    if (!mainWindow()) return false;
    mainWindowShown = true;
    frame_->show();
    TellOpenNotesOver(frame_.get());
    findPythonHome();
    FinishStartup();
    for (const QString& n : notes_) kv::app::frameForDocument().setStatusText(n);
    return true;
}

void CKestrava3App::FinishStartup()
{
    startupFinished = true;
    Q_EMIT moments_.startupFinished();
}

void CKestrava3App::deleteWorkspaceKeysAtExit()
{
    const std::string ws = WorkspaceSectionPrefix();
    RegDeleteTree(HKEY_CURRENT_USER, (ws + "BCGKeyboard-0").c_str());
    if (languageChanged) {
        for (int id : {IDR_MAINFRAME, IDR_TOOLS_TOOLBAR, IDR_DRAW_TOOLBAR, IDR_LAYOUT_TOOLBAR, IDR_GRAPHICS_TOOLBAR,
                       IDR_EDITOR_TOOLBAR, kMenuBarStateId})
            RegDeleteTree(HKEY_CURRENT_USER, (ws + "BCGToolBar-" + std::to_string(id)).c_str());
        // The saved layout names the bars of the old language too.
        RegDeleteTree(HKEY_CURRENT_USER, (ws + "FrameLayout").c_str());
    }
}

int CKestrava3App::ExitInstance()
{
    automationServer().stop();
    StopTellingOpenNotes();
    TellOpenNotesOver(nullptr);
    // A run without a window (printing, exporting) tells them to its script.
    if (!mainWindowShown) TellOpenNotesOnStandardError();
    uiPackModule_.clear();
    localizer_ = nullptr;
    SetLocalizer({});
    if (frame_) {
        // The document closes with its frame: its temporary storage goes.
        if (auto* doc = qobject_cast<CKestrava3Doc*>(document_.get())) doc->OnCloseDocument();
        frame_->OnDestroy();
        frame_.reset();
        setMainWindow(nullptr);
    }
    UnloadExtensions();
    releaseDocumentHost();
    SetNetworkQuestionsUnattended(false);
    document_.reset();
    deleteWorkspaceKeysAtExit();
    // The user was told at closing when the settings could not be written;
    // a script learns it from the exit code.
    std::string error;
    if (!flushAll(&error)) {
        tellCommandLine(QStringLiteral("the settings could not be saved: %1").arg(QString::fromStdString(error)));
        if (exitCode_ == 0) exitCode_ = 1;
    }
    return exitCode_;
}
