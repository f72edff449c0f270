/*
 * Hosts the customisation pages in a modeless dialog and keeps the bars in customise mode from its
 * opening to its end. Opening takes a byte snapshot of the bars and shortcuts; ending leaves
 * customise mode, takes a second one and marks the document modified when the two differ. Pages
 * are initialised when first shown, so a page the user never visits has no choices to apply.
 * Closing and destruction both lead to OnDestroy(), which does its work once.
 */
#include "app/CDlgCustomize.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

#include "app/AcceleratorRecords.h"
#include "app/AppStrings.h"
#include "app/BarButtons.h"
#include "app/CCustPropButton.h"
#include "app/CCustPropCommands.h"
#include "app/CCustPropKeyboard.h"
#include "app/CCustPropLocale.h"
#include "app/CCustPropLock.h"
#include "app/CCustPropScale.h"
#include "app/CCustPropToolbars.h"
#include "document/CustomSettings.h"
#include "app/FrameBars.h"
#include "app/ToolbarCustomizer.h"
#include "app/CKvDToolBar.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/Document.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// What a document carries of the customisation: every bar with its caption
// and buttons, and the keyboard shortcuts.
QByteArray documentLook(FrameBars& bars)
{
    // The bytes serve for comparison alone. Ids, captions and buttons are joined in the order of
    // the bars, so a changed order counts as a change too.
    QByteArray look;
    if (bars.menuBar()) look += WriteBarButtons(bars.menuBar());
    for (QToolBar* t : bars.allToolBars())
        look += QByteArray::number(kv::framework::controlId(t)) + t->windowTitle().toUtf8() + WriteBarButtons(t);
    return look + AccelRecordsToBytes(FrameAccelerators(bars.router()));
}

}  // namespace

CDlgCustomize::CDlgCustomize(FrameBars& bars, const ProgramParts& parts, std::function<CKestrava3View*()> mapView,
                             QWidget* parent)
    : kv::framework::Dialog(0, parent), bars_(bars), parts_(parts), tabs_(new QTabWidget(this)),
      commands_(new CCustPropCommands(bars)), toolbars_(new CCustPropToolbars(bars)),
      keyboard_(new CCustPropKeyboard(bars)), buttons_(new CCustPropButton(bars)),
      scale_(new CCustPropScale(std::move(mapView))), locale_(new CCustPropLocale(parts.settings)),
      lock_(new CCustPropLock(parts.lock, parts.document))
{
    setWindowTitle(kv::app::LoadAppString(IDS_CUSTOMIZE));
    setModal(false);
    for (kv::framework::PropertyPage* page : std::initializer_list<kv::framework::PropertyPage*>{
             commands_, toolbars_, keyboard_, buttons_, scale_, locale_, lock_})
        tabs_->addTab(page, page->caption());
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgCustomize::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(box);
    // Connected after the tabs are added: adding the first tab already changes the current one,
    // which would initialise a page during construction. OnInitDialog() sees to the first page
    // instead.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (auto* page = qobject_cast<kv::framework::PropertyPage*>(tabs_->widget(i))) page->ensureInitialised();
    });
    resize(660, 460);
}

// Covers a dialog destroyed without being closed. bars_ and what parts_ refers to must therefore
// outlive the dialog.
CDlgCustomize::~CDlgCustomize() { OnDestroy(); }

bool CDlgCustomize::OnInitDialog()
{
    // Taken before customise mode starts, as the second snapshot is taken after it ends, so the
    // mode itself does not count as a change.
    lookAtOpen_ = documentLook(bars_);
    ToolbarCustomizer::setCustomizing(bars_, true);
    if (auto* page = qobject_cast<kv::framework::PropertyPage*>(tabs_->currentWidget())) page->ensureInitialised();
    return true;
}

void CDlgCustomize::showPage(kv::framework::PropertyPage* page)
{
    tabs_->setCurrentWidget(page);
    // Needed when the page is already current, since currentChanged does not fire then.
    page->ensureInitialised();
}

void CDlgCustomize::OnCancel()
{
    OnDestroy();
    hide();
    // Deferred because the call can come from a signal of the dialog's own button box, which must
    // not be deleted while it is still emitting.
    deleteLater();
}

void CDlgCustomize::OnDestroy()
{
    if (destroyed_) return;
    // Set before the work, so a call that arrives while the message box below is open returns at
    // once.
    destroyed_ = true;
    // 0 stands for no choice, which is also the result when the Locale page was never opened.
    const uint16_t chosen = locale_->initialised() ? locale_->GetSelectedLanguage() : 0;
    if (chosen != 0 && chosen != parts_.settings.language) {
        // Stored before the signal, so a receiver that saves the settings finds the new language
        // in them.
        parts_.settings.language = chosen;
        Q_EMIT languageChosen();
        kv::framework::UiSeam::messageBox(kv::app::LoadAppString(IDS_YOU_MUST_RESTART_THE_PROGRAM), {},
                                          kv::framework::MB_ICONINFORMATION, parentWidget());
    }
    ToolbarCustomizer::setCustomizing(bars_, false);
    bars_.rebuildCustomButtons();
    // The document carries its bars and keys: a change to them is a change to it.
    if (!lookAtOpen_.isNull() && documentLook(bars_) != lookAtOpen_) parts_.document.SetModifiedFlag(true);
}
