/*
 * Builds the whole question in its constructor: the intro, the list of places, the explanation and
 * two buttons. The roles in the button box turn a click into the dialog's result, accept for Allow
 * and reject for Keep Offline; Escape rejects as well. The dialog stores no answer of its own, so
 * that result is all there is to read.
 */
#include "document/CDlgNetworkConsent.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDlgNetworkConsent::CDlgNetworkConsent(const QString& documentName, const std::set<std::string>& places, int sources,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Data on the Network"));
    auto* layout = new QVBoxLayout(this);
    const QString text = sources == 1
                             ? QStringLiteral("\"%1\" reads data over the network from:").arg(documentName)
                             : QStringLiteral("\"%1\" reads %2 of its data sources over the network from:")
                                   .arg(documentName)
                                   .arg(sources);
    auto* intro = new QLabel(text, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("places"));
    for (const std::string& p : places) list->addItem(QString::fromStdString(p));
    // Room for at most six rows plus the frame and 4 spare pixels; further places scroll. With
    // rows 17 high and a frame of 1, three places give 17 * 3 + 2 + 4 = 57.
    list->setMaximumHeight(list->sizeHintForRow(0) * std::min<int>(int(places.size()), 6) + 2 * list->frameWidth() + 4);
    layout->addWidget(list);
    auto* why = new QLabel(
        QStringLiteral("When the program reads this data, those servers learn that the document was opened and "
                       "from which address. Allow only when you trust where the document came from.\n\n"
                       "Data kept offline stays in the document as layers that draw nothing. You can allow it "
                       "later on the Source page of such a layer's properties."),
        this);
    why->setWordWrap(true);
    layout->addWidget(why);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* allow = buttons->addButton(QStringLiteral("&Allow"), QDialogButtonBox::AcceptRole);
    QPushButton* offline = buttons->addButton(QStringLiteral("&Keep Offline"), QDialogButtonBox::RejectRole);
    allow->setObjectName(QStringLiteral("allow"));
    offline->setObjectName(QStringLiteral("keepOffline"));
    // Without auto-default, Allow does not become the default button by gaining focus. The
    // explicit default below also keeps the button box from choosing its accept button when shown.
    allow->setAutoDefault(false);
    offline->setDefault(true);
    offline->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}
