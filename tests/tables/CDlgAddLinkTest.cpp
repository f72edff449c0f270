// The Add Hyperlink dialog and the text the table window stores from it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "tables/CDlgAddLink.h"
#include "tables/HyperlinkText.h"

using namespace kv::framework;

namespace {
// Finds a child of type W by its control id, at any depth. Null when there is none, or when the
// control with that id is of another type.
template <class W>
W* control(QWidget& dialog, int id)
{
    for (W* w : dialog.findChildren<W*>())
        if (controlId(w) == id) return w;
    return nullptr;
}
}  // namespace

// The responder acts as the user while DoModal runs: it notes the starting state, switches to File
// and browses. The members are checked after the dialog has closed.
TEST(CDlgAddLink, StartsWithAUrlAndTakesAFileWhenFileIsChosen)
{
    ScopedResponders responders;
    FileDialogRequest asked;
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        asked = r;
        return FileDialogResult{true, {QStringLiteral("/data/report.pdf")}, 1};
    });
    bool urlFirst = false, fileControlsOff = false;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* url = control<QLineEdit>(d, 1013);
        auto* file = control<QLineEdit>(d, 1015);
        auto* browse = control<QPushButton>(d, 1074);
        // The checks for null come first, so a missing control shows as a failed expectation below
        // and not as a crash here.
        urlFirst = url && url->text() == "http://" && url->isEnabled();
        fileControlsOff = file && !file->isEnabled() && browse && !browse->isEnabled();
        control<QRadioButton>(d, 1071)->click();
        EXPECT_TRUE(file->isEnabled());
        EXPECT_FALSE(url->isEnabled());
        // Browse asks for a file, which the file responder above answers; its path must reach
        // m_file.
        browse->click();
        return IDOK;
    });
    CDlgAddLink dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(urlFirst);
    EXPECT_TRUE(fileControlsOff);
    EXPECT_EQ(asked.filter, "All Files (*.*)|*.*||");
    EXPECT_EQ(dialog.m_kind, CDlgAddLink::kFile);
    EXPECT_EQ(dialog.m_file, "/data/report.pdf");
}

TEST(HyperlinkText, UrlsGetTheSchemeFilesStayAsGiven)
{
    struct Case {
        int kind;
        const char* url;
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {CDlgAddLink::kUrl, "  example.org/a ", "", "http://example.org/a"},
        {CDlgAddLink::kUrl, "HTTP://Example.org", "", "HTTP://Example.org"},
        {CDlgAddLink::kUrl, "https://example.org", "", "https://example.org"},
        {CDlgAddLink::kUrl, "www.example.org:8080/x", "", "http://www.example.org:8080/x"},
        {CDlgAddLink::kUrl, "   ", "", ""},
        {CDlgAddLink::kFile, "http://", "  /home/u/plan.pdf ", "/home/u/plan.pdf"},
        {CDlgAddLink::kFile, "http://", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::tables::HyperlinkText(c.kind, c.url, c.file).toStdString(), c.text) << c.url << c.file;
}
