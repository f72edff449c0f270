/*
 * Asks Yes, No or Cancel about building pyramids and can store the answer as the standing choice.
 * The answer goes two ways: answer_ holds it for this call, and the caller's setting is changed
 * only when the box is checked. Before the dialog shows, its title is filled with the layer's name
 * and raster size if the layer has a raster dataset.
 */
#include "app/CDlgPromptPyramid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/IRaster.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

// setting may be null, and then nothing is remembered; otherwise it must stay valid while the
// dialog can be answered.
CDlgPromptPyramid::CDlgPromptPyramid(IMapLayer* layer, int* setting, QWidget* parent)
    : CKvDialog(IDD_PROMPT_PYRAMID, parent), layer_(layer), setting_(setting)
{
    setWindowTitle(QStringLiteral("Build pyramids"));
    auto* text1 = new QLabel(QStringLiteral(
        "The raster data source has no pyramids which allow for fast display at different scales."));
    auto* text2 = new QLabel(QStringLiteral("Do you want to build them?\n(This may take a few minutes)"));
    remember_ = new QCheckBox(QStringLiteral("&Use my choice in the future and don't ask again"));
    auto* yes = new QPushButton(QStringLiteral("&Yes"));
    auto* no = new QPushButton(QStringLiteral("&No"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    yes->setDefault(true);
    kv::framework::setControlId(text1, 3201);
    kv::framework::setControlId(text2, 3202);
    kv::framework::setControlId(yes, 3203);
    kv::framework::setControlId(no, 3204);
    kv::framework::setControlId(remember_, 3205);
    kv::framework::setControlId(cancel, 2);
    connect(yes, &QPushButton::clicked, this, [this] { OnYes(); });
    connect(no, &QPushButton::clicked, this, [this] { OnNo(); });
    // Leaves answer_ at 0 and the setting untouched, even with the box checked.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(cancel);
    auto* box = new QVBoxLayout(this);
    box->addWidget(text1);
    box->addWidget(text2);
    box->addWidget(remember_);
    box->addLayout(buttons);
}

void CDlgPromptPyramid::OnYes()
{
    if (remember_->isChecked() && setting_) *setting_ = 1;
    answer_ = 1;
    accept();
}

void CDlgPromptPyramid::OnNo()
{
    if (remember_->isChecked() && setting_) *setting_ = 0;
    answer_ = -1;
    // No accepts the dialog just as Yes does, so the dialog's result cannot tell them apart;
    // answer() can.
    accept();
}

bool CDlgPromptPyramid::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    QString format = LoadLocalizedString(IDS_BUILD_PYRAMIDS);
    if (format.isEmpty()) format = QStringLiteral("Build pyramids for %s (%d x %d)");
    auto raster = kv::com::query<IRasterLayer>(layer_.get());
    auto dataset = raster ? raster->raster().query<IRasterDataset>() : kv::com::ComPtr<IRasterDataset>();
    // A layer that is no raster layer, or whose raster gives no dataset, keeps the plain title
    // from the constructor.
    if (!dataset) return true;
    // The arguments fill the format's three places in order.
    QString title = format;
    const QString args[] = {QString::fromStdString(layer_->name()), QString::number(dataset->columns()),
                            QString::number(dataset->rows())};
    int from = 0;
    for (const QString& a : args) {
        const int at = title.indexOf(QRegularExpression(QStringLiteral("%[sd]")), from);
        // A format with fewer places simply leaves out the remaining arguments.
        if (at < 0) break;
        title.replace(at, 2, a);
        // Searching goes on behind the inserted text, so a place-like part of a name is not
        // filled. With the default format and a layer "dem%d" of 400 x 300, the name goes in at 19
        // and the search resumes at 24, giving "dem%d (400 x 300)".
        from = at + int(a.size());
    }
    setWindowTitle(title);
    return true;
}

bool CDlgPromptPyramid::Ask(IMapLayer* layer, int& setting, QWidget* parent)
{
    CDlgPromptPyramid dlg(layer, &setting, parent);
    dlg.DoModal();
    // No and Cancel both give false; the caller learns of a remembered No through setting.
    return dlg.answer() == 1;
}
