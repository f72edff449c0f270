#pragma once
// The application object: start-up and shutdown, the user settings of the
// profile section "Custom", the language package and its translation object,
// the five document templates, and the small services reached through the one
// instance (program folder, icon-list paths).
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CDlgExtension.h"
#include "app/CustomizationLock.h"
#include "app/ProgramMoments.h"
#include "app/ProgramResources.h"
#include "document/CustomSettings.h"
#include "document/MapViewSettings.h"
#include "engine/control/ICommands.h"
#include "engine/control/IExtension.h"
#include "engine/localize/Localizer.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/Application.h"
#include "platform/framework/UiResources.h"
#include "platform/registry/SettingsKeys.h"
#include "resources/ids/Ids.h"

class CMainFrame;
class CKestrava3View;
class ExtensionBarHost;
class CKvApp;
class QPrinter;
namespace kv::framework {
class CmdUI;
class Document;
}

// The profile of the application lives under this key of HKEY_CURRENT_USER.
inline constexpr const char* kProfileKey = kv::registry::keys::kProfile;
inline constexpr const char* kProductKey = kv::registry::keys::kProduct;
inline constexpr const char* kAppId = "{D880E066-9EDD-452b-9BEC-7EC9EC28A86B}";
inline constexpr const char* kTypeLibId = "{5232AD4A-1282-4203-94A9-398855C57A6D}";

class CKestrava3App : public kv::framework::Application, public CustomSettings {
    // Start-up finished, documents made and opened: the frame follows them
    // (it goes before them). Made first: startupFinished below refers into it.
    ProgramMoments moments_;

public:
    // Parsed command line.
    struct CommandLine {
        enum Shell { FileNew,
                     FileOpen,
                     FilePrint,
                     FilePrintTo,
                     FilePrintPage,
                     FileExportPage,
                     FileExportMap,
                     AppRegister,
                     AppUnregister } shell = FileNew;
        bool embedding = false;
        bool automation = false;
        QString fileName;
        QString printerName;
        // /xp and /xm: the file written and its dots per inch (0: not given).
        QString outputPath;
        int dpi = 0;
        QStringList ignored;  // flags not understood, further documents
        bool help = false;    // -h, --help, /?: the usage is shown and nothing starts
    };
    // What the program takes on its command line, as --help shows it.
    static QString CommandLineUsage();

    explicit CKestrava3App(QStringList arguments = {});
    ~CKestrava3App() override;

    static CKestrava3App* theApp();

    bool InitInstance() override;
    int ExitInstance() override;
    bool KeepsRunningWithoutWindow() const override;

    // The settings of the section "Custom" are the members of the base
    // CustomSettings, named by their keys.

    // Set by the Customize dialog when another language was picked.
    bool languageChanged = false;

    // --- Start-up defaults that are not stored.
    int currentSelectionMethod = kv::ids::ID_SELECTION_MODE_NEW;
    // Held where the map view and the frame read it (not stored).
    bool& addThousandsSeparators = mapViewSettings().addThousandsSeparators;
    double pageWidth = 210.0;
    double pageHeight = 297.0;
    int printDefaults[5] = {0, 4, 1, 0, 1};
    int frameSizing = 0;
    int measureToggle = 0;

    // --- Customisation lock: the protected form of the lock password (empty
    // for none) and whether it was opened in this run. A document reset clears
    // both; the document file carries the lock.
    CustomizationLock customization;
    QString& customizationLock = customization.stored;
    int& customizationOpened = customization.opened;
    // Asks for the lock's password when the lock is set and not yet opened;
    // true when customisation may go on.
    bool CheckCustomizationPassword();

    // --- Printing. The application's printer defaults, made on first use with
    // the paper of the page size above; print setup and print start from them.
    QPrinter* GetPrinterDefaults();
    // Prints the page layout of a document file without opening it, on the
    // named printer (a name ending ".pdf" writes that PDF file) or the
    // application's printer; a failure is told in a message naming the file.
    bool PrintDocumentFilePage(const QString& path, const QString& printerName);
    // Exports the page layout, or the map of the frame stored under mapId (the
    // main map when no frame has it), of a document file without opening it,
    // in grey when asked; a failure is told in a message naming the file.
    bool ExportDocumentFile(const QString& path, bool layout, const QString& outputPath, int dpi,
                            bool grayscale = false, int mapId = 0);
    // The Windows paper code and orientation (1 portrait, 2 landscape) of the
    // page size; 0 as paper when no standard paper has that size.
    short DefaultPaperCode() const;
    short DefaultOrientation() const;
    void OnFilePrintSetup();
    // Prints the map view on the printer defaults after the print dialog.
    void OnFilePrint();
    // Prints the map view without a dialog: on the printer defaults, or on
    // the named printer (a name ending in ".pdf" that names no printer is a
    // PDF file to print into). False, after a message, when nothing printed.
    bool PrintDirect(const QString& printerName = {});

    // --- Recent files: five documents in the profile, listed in the File menu.
    void LoadStdProfileSettings(int size);
    void SaveRecentFileList();
    void AddToRecentFileList(const QString& path) override;
    void OnUpdateRecentFileMenu(kv::framework::CmdUI& ui);
    void OnOpenRecentFile(int id);
    // "'<path>' File not found."
    void ReportMissingFile(const QString& path);

    // --- Global switches.
    bool openingCommandLineDocument = false;
    bool mainWindowShown = false;
    // Held where the frame reads it (ProgramMoments::started).
    bool& startupFinished = moments_.started;
    // Marks the start as finished (the frame is shown): the frame lets the
    // panes shown from the stored layout catch up on what they skipped
    // meanwhile, and carries out a close asked for while starting.
    void FinishStartup();
    QString pythonHome;
    bool showSplash = false;

    // Settings (2.102).
    void LoadCustomSettings();
    void SaveCustomSettings();
    // The language default: "DefaultId" of the catalogue, else the system language.
    uint16_t DefaultLanguageId() const;
    // The frame caption of "AppName.txt", or empty.
    QString GetAppTitleText() const;

    // Language package (2.103): true when the catalogue was read.
    bool LoadLanguagePackage();
    kv::com::ComPtr<ILocalizer> GetLocalizer() const { return localizer_; }
    // The module name of the translated pack resources found for the language (Linux: unused file).
    const QString& uiPackModule() const { return uiPackModule_; }

    // Program folder with a trailing separator, or the program file with the flag.
    QString GetAppFolder(bool programFile = false) const;
    QString GetIconXmlPath(int kind) const;

    const kv::framework::UiResources& resources() const { return resources_.own(); }
    const ProgramResources& programResources() const { return resources_; }
    // The menu of an id: the language package's, else the program's own.
    kv::framework::MenuResource LoadMenu(int menuId) const;

    CMainFrame* mainFrame() const;

    // --- Extensions, loaded afresh at every document reset.
    // The profile section of the user's on/off choice per extension class.
    static constexpr const char* kExtensionSection = CDlgExtension::kSection;
    // Their command bars become menus and toolbars of `bars`.
    void LoadExtensions(ExtensionBarHost& bars);
    // Switches off, shuts down and lets go of every loaded extension.
    void UnloadExtensions();
    // The loaded extensions in load order, and their classes (same order).
    const std::vector<kv::com::ComPtr<IExtension>>& extensions() const { return extensions_; }
    const std::vector<CLSID>& extensionClassIds() const { return extensionClassIds_; }
    // What the last load skipped: one line per extension, with its library and why.
    const QStringList& extensionProblems() const { return extensionProblems_; }
    // The application object extensions are handed (made on first use).
    kv::com::ComPtr<CKvApp> automationObject();
    // Tools > Extension Manager.
    void OnExtensionManager();
    kv::framework::Document* document() const { return document_.get(); }
    const CommandLine& commandLine() const { return cmdInfo_; }
    // What was ignored or refused while starting (bad settings, catalogue, flags).
    const QStringList& startupNotes() const { return notes_; }
    void note(const QString& text);
    // When the frame closes (it has stored its bars): saves the settings and
    // writes everything out, telling the user when that fails.
    void SaveSettingsAtClose();
    // Folder the program's files are read from; empty means beside the program.
    static void SetProgramFolder(const QString& folder);

    static CommandLine ParseCommandLine(const QStringList& args);
    // Register and unregister the AppID and the program's classes in the registry layer.
    static bool UpdateRegistryAppId(bool reg);
    static bool RegisterServer(bool reg);

    // Copies the settings the map view reads into its settings.
    void syncMapViewSettings();
    // New document: makes the frame on first use.
    bool OnFileNew();
    bool OpenDocumentFile(const QString& path);

private:
    void releaseDocumentHost();
    void registerShellFileTypes();
    void findPythonHome();
    void deleteWorkspaceKeysAtExit();
    void addDocTemplates();
    // Makes the frame on the program's parts; false when it could not be made.
    bool makeFrame();
    // The map view of the document the frame shows (none without a frame).
    CKestrava3View* shownMapView() const;

    QStringList args_;
    CommandLine cmdInfo_;
    kv::com::ComPtr<ILocalizer> localizer_;
    QString uiPackModule_;
    ProgramResources resources_;
    std::unique_ptr<kv::framework::Document> document_;
    std::unique_ptr<CMainFrame> frame_;
    QStringList notes_;
    bool automationStart_ = false;
    void reportSkippedExtension(const CLSID& clsid, std::exception_ptr error);
    std::vector<kv::com::ComPtr<IExtension>> extensions_;
    std::vector<CLSID> extensionClassIds_;
    std::vector<kv::com::ComPtr<ICommandBar>> extensionMenuBars_;
    QStringList extensionProblems_;
    // The problems already shown in a message box this session.
    QSet<QString> shownExtensionProblems_;
    kv::com::ComPtr<CKvApp> kvApp_;
};
