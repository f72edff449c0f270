/*
 * Builds the document properties form in code and moves four texts between the public members and
 * the edit fields. The caller fills the members first; OnInitDialog copies them into the fields,
 * and OnOK copies the fields back. Until OnOK runs, edits live in the widgets alone, so the
 * members keep the caller's texts.
 */
#include "app/CMapPropDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

CMapPropDialog::CMapPropDialog(QWidget* parent)
    : CKvDialog(IDD_MAP_PROPERTIES, parent), tabs_(new QTabWidget(this)), title_(new QLineEdit), author_(new QLineEdit),
      category_(new QLineEdit), comment_(new QPlainTextEdit)
{
    setWindowTitle(QStringLiteral("Document Properties"));
    kv::framework::setControlId(tabs_, 1028);
    kv::framework::setControlId(title_, 1013);
    kv::framework::setControlId(author_, 1014);
    kv::framework::setControlId(category_, 1015);
    kv::framework::setControlId(comment_, 1017);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Adds one form row and ties the label to its field, so Alt plus the letter after the
    // ampersand moves the focus there. Adding the row also gives the parentless field its owner.
    auto label = [&](int id, const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text));
        kv::framework::setControlId(l, id);
        l->setBuddy(buddy);
        form->addRow(l, buddy);
    };
    label(8001, "&Title:", title_);
    label(8002, "&Author:", author_);
    label(8003, "&Category:", category_);
    // The mnemonic is M because Category already uses C.
    label(8004, "Co&mment:", comment_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CMapPropDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CMapPropDialog::reject);
    // The tab starts without a name; OnInitDialog sets it at index 0, so this page must stay
    // first.
    tabs_->addTab(page, QString());
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs_);
    lay->addWidget(box);
}

bool CMapPropDialog::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    title_->setText(m_title);
    author_->setText(m_author);
    category_->setText(m_category);
    comment_->setPlainText(m_comment);
    // The one tab's name in the language of the moment.
    tabs_->setTabText(0, kv::app::LoadAppString(IDS_SUMMARY));
    // Typing goes into the title at once, replacing it.
    title_->setFocus();
    title_->selectAll();
    return true;
}

// Takes the texts as typed, without trimming or checks; empty fields are accepted.
bool CMapPropDialog::OnOK()
{
    m_title = title_->text();
    m_author = author_->text();
    m_category = category_->text();
    m_comment = comment_->toPlainText();
    return true;
}
