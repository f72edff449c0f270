// The object property sheet: pages made by class id, sized to the largest
// page, buttons in the language package's words, and the applied flag that
// survives a Cancel after Apply.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "common/controls/CKvPropertySheet.h"
#include "common/strings/Localizer.h"
#include "platform/com/ComObject.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::UiSeam;

namespace {

// The sheet gets its pages as unique_ptr, so the tests count through a log of their own and read
// it after the dialog has closed. A page keeps only a pointer to it, so the log is declared before
// the sheet and outlives it.
struct PageLog {
    int applied = 0;
    int activated = 0;
};

class SizedPage : public KvPropertyPageBase {
public:
    SizedPage(QSize size, bool fits, PageLog* log) : size_(size), fits_(fits), log_(log) {}
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>&) override { return fits_; }
    QString Title() const override { return QStringLiteral("Page %1").arg(size_.width()); }
    QSize Size() const override { return size_; }
    void Activate(QWidget* parent, const QRect&, bool) override
    {
        ++log_->activated;
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("edit%1").arg(size_.width()));
        // textEdited is the signal for typing and is not sent by setText, so filling the field
        // from code leaves the page clean.
        QObject::connect(edit, &QLineEdit::textEdited, [this] { MarkDirty(); });
    }
    bool Apply() override
    {
        ++log_->applied;
        return true;
    }

private:
    QSize size_;
    bool fits_;
    PageLog* log_;
};

class PackageStrings : public kv::com::ComObject<ILocalizer> {
public:
    // One identifier gets a word and the rest get an empty string, which lets one package test
    // both the translated button and the fallback.
    std::string GetString(uint32_t id) override { return id == kv::ids::IDS_APPLY ? "Übernehmen" : std::string(); }
    void Load(const std::string&) override {}
    void TranslateDialog(QWidget*, uint32_t) override {}
    std::shared_ptr<const kv::localize::MenuDescription> GetMenu(uint32_t) override { return nullptr; }
};

QPushButton* button(QDialog& d, QDialogButtonBox::StandardButton which)
{
    auto* box = d.findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

}  // namespace

TEST(CKvPropertySheet, GrowsToTheLargestPageAndLeavesOutPagesThatDoNotFit)
{
    kv::framework::ScopedResponders responders;
    PageLog log;
    RegisterPropertyPage("test.small", [&] { return std::make_unique<SizedPage>(QSize(300, 200), true, &log); });
    RegisterPropertyPage("test.large", [&] { return std::make_unique<SizedPage>(QSize(640, 480), true, &log); });
    RegisterPropertyPage("test.refusing", [&] { return std::make_unique<SizedPage>(QSize(900, 900), false, &log); });
    CKvPropertySheet sheet(QStringLiteral("Object Properties"));
    // Four identifiers give two pages: "test.unknown" was never registered, and "test.refusing"
    // answers false from SetObjects. Its 900 x 900 must not count towards the largest size either,
    // so 640 x 480 remains.
    sheet.AddPropertyPages({"test.small", "test.unknown", "test.refusing", "test.large"});
    ASSERT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.largestPageWidth, 640);
    EXPECT_EQ(sheet.largestPageHeight, 480);

    SetLocalizer(kv::com::make<PackageStrings>().query<ILocalizer>());
    QSize shown;
    QString okText, applyText;
    // The responder answers in place of a user while the dialog is up. Size and button texts are
    // copied out here because the dialog is within reach only during this call.
    UiSeam::setDialogResponder([&](QDialog& d) {
        shown = d.size();
        okText = button(d, QDialogButtonBox::Ok)->text();
        applyText = button(d, QDialogButtonBox::Apply)->text();
        return int(kv::framework::IDCANCEL);
    });
    sheet.DoModal();
    // Taken out again so that later tests do not run with this package's words.
    SetLocalizer(nullptr);
    // At least, not exactly, the page size: the dialog has to hold the button row as well.
    EXPECT_GE(shown.width(), 640);
    EXPECT_GE(shown.height(), 480);
    EXPECT_EQ(applyText, QStringLiteral("Übernehmen"));
    EXPECT_EQ(okText, QStringLiteral("OK")) << "a text the package leaves empty keeps the program's";
    EXPECT_EQ(log.activated, 1) << "only the first page is built before it is shown";
}

TEST(CKvPropertySheet, ApplyThenCancelCountsAsApplied)
{
    kv::framework::ScopedResponders responders;
    PageLog log;
    RegisterPropertyPage("test.page", [&] { return std::make_unique<SizedPage>(QSize(300, 200), true, &log); });
    // Both passes end in Cancel and differ only in the press of Apply. Each takes a new sheet, so
    // the flag and the callback count start afresh.
    for (const bool pressApply : {false, true}) {
        CKvPropertySheet sheet(QStringLiteral("Object Properties"));
        int afterApply = 0;
        sheet.afterApply = [&] { ++afterApply; };
        sheet.AddPropertyPages({"test.page"});
        // The registered factory refers to this very log, so it is cleared in place between the
        // passes.
        log = {};
        UiSeam::setDialogResponder([&](QDialog& d) {
            QPushButton* apply = button(d, QDialogButtonBox::Apply);
            EXPECT_FALSE(apply->isEnabled()) << "nothing to apply yet";
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edit300"));
            edit->setText(QStringLiteral("changed"));
            // Sent by hand, since setText alone would not reach MarkDirty and Apply would stay
            // disabled.
            Q_EMIT edit->textEdited(edit->text());
            EXPECT_TRUE(apply->isEnabled());
            if (pressApply) apply->click();
            return int(kv::framework::IDCANCEL);
        });
        EXPECT_EQ(sheet.DoModal(), kv::framework::IDCANCEL);
        // DoModal returns IDCANCEL in both passes, so this flag is what tells a caller that the
        // objects were changed after all.
        EXPECT_EQ(sheet.PropertySheetApplied, pressApply);
        EXPECT_EQ(log.applied, pressApply ? 1 : 0);
        EXPECT_EQ(afterApply, pressApply ? 1 : 0);
    }
}
