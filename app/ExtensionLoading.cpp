// Loading the extensions of a document: every class registered under one of
// the three extension categories is created, started with the application
// object as its container, switched on as the user chose, and its command bar
// becomes a toolbar or a menu of the frame. An extension whose library does
// not load, or that raises an error while it starts or builds its bar, is
// reported by its library and skipped; the others and the frame stay.
#include <QFileInfo>
#include <QGuiApplication>

#include "app/AppStrings.h"
#include "app/CDlgExtension.h"
#include "app/CKestrava3App.h"
#include "app/CExtToolBar.h"
#include "app/CKvApp.h"
#include "app/CMainFrame.h"
#include "app/ExtensionBarHost.h"
#include "common/files/UserFolders.h"
#include "common/values/GuidText.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/ComponentCategories.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/Profile.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

// The library registered for a class, for messages ("" when none is).
QString libraryOf(const CLSID& clsid)
{
    const kv::com::ExternalClasses* external = kv::com::ClassRegistry::instance().externalClasses();
    if (!external) return {};
    const std::optional<std::string> path = external->inprocServerPath(clsid);
    return path ? QString::fromStdString(*path) : QString();
}

QString reasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(kv::com::errorText(e));
    } catch (...) {
        return kv::app::LoadAppString(kv::ids::IDS_EXTENSION_UNKNOWN_ERROR);
    }
}

// The object of one class during a load: flag 1 when its class is in the menu
// category, 99 once it was handled as an extension.
struct Created {
    ComPtr<IUnknown> object;
    CLSID clsid{};
    int flag = 0;
};

}  // namespace

ComPtr<CKvApp> CKestrava3App::automationObject()
{
    if (!kvApp_) {
        kvApp_ = kv::com::make<CKvApp>(extensions_);
        if (CMainFrame* frame = frame_.get()) kvApp_->setWindow(frame, &frame->extensionPanels());
    }
    return kvApp_;
}

void CKestrava3App::reportSkippedExtension(const CLSID& clsid, std::exception_ptr error)
{
    QString library = libraryOf(clsid);
    if (library.isEmpty()) library = GuidToString(clsid);
    extensionProblems_ << kv::app::LoadAppString(kv::ids::IDS_EXTENSION_SKIPPED).arg(library, reasonOf(error));
}

void CKestrava3App::LoadExtensions(ExtensionBarHost& bars)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restoreCursor;

    UnloadExtensions();
    extensionProblems_.clear();
    // No command of the previous load stays reachable through its id.
    bars.ClearExtensionCommands();
    if (QFileInfo::exists(LocalPathFromStored(QStringLiteral("c:\\_noExt_.set")))) return;

    kv::com::registerCategoryManagerClass();
    const auto categories = kv::com::tryCreateInstance<ICatInformation>(kv::com::CLSID_StdComponentCategoriesMgr);
    if (!categories) return;
    std::vector<Created> created;
    for (const CLSID& clsid :
         categories->EnumClassesOfCategories({CATID_ExtensionA, CATID_ExtensionB, CATID_ExtensionMenu})) {
        try {
            ComPtr<IUnknown> object = kv::com::createInstance<IUnknown>(clsid);
            created.push_back({object, clsid, categories->IsClassOfCategories(clsid, {CATID_ExtensionMenu}) ? 1 : 0});
        } catch (...) {
            reportSkippedExtension(clsid, std::current_exception());
        }
    }

    const ComPtr<ICommandTarget> hook = automationObject().query<ICommandTarget>();
    const ComPtr<IExtensionContainer> container = hook.query<IExtensionContainer>();
    int barId = CExtToolBar::kFirstLoadedId;
    // The command bar of one object becomes a menu or a toolbar; the bar id
    // advances either way.
    const auto buildBar = [&](const Created& c, bool menu) {
        const ComPtr<ICommandBar> bar = c.object.query<ICommandBar>();
        if (!bar) return;
        const int id = barId++;
        if (menu) {
            extensionMenuBars_.push_back(bar);
            bars.AddExtensionMenu(id, bar.get(), hook.get(), c.clsid);
        } else {
            bars.CreateExtensionToolBar(id, bar.get(), hook.get(), c.clsid);
        }
    };

    // Objects that are extensions first, in the order of their classes.
    for (Created& c : created) {
        const ComPtr<IExtension> extension = c.object.query<IExtension>();
        if (!extension) continue;
        const bool menu = c.flag != 0;
        c.flag = 99;
        bool started = false;
        try {
            extension->startup(container.get());
            started = true;
            if (kv::registry::GetProfileInt(kExtensionSection, GuidToString(c.clsid), 1) != 0) extension->enable();
            extensions_.push_back(extension);
            extensionClassIds_.push_back(c.clsid);
            buildBar(c, menu);
        } catch (...) {
            reportSkippedExtension(c.clsid, std::current_exception());
            if (!extensions_.empty() && extensions_.back() == extension) {
                extensions_.pop_back();
                extensionClassIds_.pop_back();
            }
            // What it built stays with the document's bars; the extension itself is let go.
            if (started) {
                try {
                    extension->shutdown(container.get());
                } catch (...) {
                    // Already reported: it failed the first time.
                }
            }
        }
    }
    // Then the objects that only bring a command bar.
    for (Created& c : created) {
        if (c.flag != 99) {
            try {
                buildBar(c, c.flag != 0);
            } catch (...) {
                reportSkippedExtension(c.clsid, std::current_exception());
            }
        }
        c.object = nullptr;
    }
    if (kv::framework::Document* doc = document()) doc->SetModifiedFlag(false);
    // The status line tells every load's problems; a message box tells each
    // once a session, as every new or opened document loads the same libraries
    // again (start-up with a document does it twice).
    QStringList unshown;
    for (const QString& problem : extensionProblems_) {
        note(problem);
        if (!shownExtensionProblems_.contains(problem)) {
            shownExtensionProblems_.insert(problem);
            unshown << problem;
        }
    }
    if (!unshown.isEmpty())
        kv::framework::UiSeam::messageBox(unshown.join(QStringLiteral("\n\n")), {},
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING);
}

void CKestrava3App::UnloadExtensions()
{
    const ComPtr<IExtensionContainer> container = kvApp_.query<IExtensionContainer>();
    std::vector<ComPtr<IExtension>> extensions;
    extensions.swap(extensions_);
    const std::vector<CLSID> classIds = std::exchange(extensionClassIds_, {});
    for (size_t i = 0; i < extensions.size(); ++i) {
        // One extension that fails to stop does not keep the others running.
        try {
            extensions[i]->disable();
            extensions[i]->shutdown(container.get());
        } catch (...) {
            note(kv::app::LoadAppString(kv::ids::IDS_EXTENSION_STOP_FAILED)
                     .arg(libraryOf(classIds[i]), reasonOf(std::current_exception())));
        }
        extensions[i] = nullptr;
    }
    for (ComPtr<ICommandBar>& bar : std::exchange(extensionMenuBars_, {})) {
        try {
            ReleaseCommandBarItems(bar.get());
        } catch (...) {
            note(reasonOf(std::current_exception()));
        }
    }
}

void CKestrava3App::OnExtensionManager()
{
    CDlgExtension dialog(extensions_, extensionClassIds_, mainWindow());
    dialog.DoModal();
}
