// Numbers in documents, settings and stored XML keep their point when the
// program runs under a locale whose decimal sign is a comma; scale texts that
// a user types are also read in that locale where the written form does not fit.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "tests/app/AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CNumEdit.h"
#include "common/xml/XmlConvert.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "document/ScaleText.h"
#include "engine/carto/IMap.h"
#include "platform/com/NumberChars.h"
#include "tests/support/TestLocales.h"

using kv::framework::UiSeam;

namespace {

// The results are compared with literals written with a point, so this text must come out as "2.5"
// even while the comma locale is active.
std::string number(double v) { return kv::com::doubleToChars(v); }

TEST_F(AppTest, StoredNumbersKeepTheirPointUnderADecimalCommaLocale)
{
    // The sample document is written as the sample tool writes it, before the switch.
    const QString sample = kv::test::scratchFile("sample.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), sample, &error))
        << error.toStdString();
    const QString v32 = kv::test::scratchFile("v32.kvd");
    {
        // The inner block ends the life of the file object, which flushes and closes the file
        // before the program opens it by path.
        QFile f(v32);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<root><Doc version=\"3.2\"><General><Title>t32</Title></General>"
                "<Map clsid=\"{29D8DB1B-6C8F-4EBF-A10D-FA2FE3940861}\" name=\"Kept\"/></Doc></root>");
    }

    // Declared ahead of the program and the edit, so it is destroyed after them: start-up, all the
    // cases and ExitInstance run while it lives.
    kv::test::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no German locale installed (scripts/setup.sh makes de_DE.UTF-8)";

    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    // Asks the program at each call instead of keeping a pointer, so a case that opens a file
    // reads the document current after that opening.
    auto doc = [&] { return qobject_cast<CKestrava3Doc*>(app.document()); };
    CNumEdit edit;

    // Each case boils its outcome down to one text, so numbers, counts and failures are all
    // compared in the same way.
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    };
    const Case cases[] = {
        {"the sample document opens with its frames and layers",
         [&] {
             // Start-up may have left messages in the log; clearing it makes the count below cover
             // this opening alone.
             UiSeam::clearLog();
             // A failed opening becomes a text that cannot match. The explicit std::string is
             // needed because both returns of the lambda must have the same type.
             if (!app.OpenDocumentFile(sample)) return std::string("not opened");
             CKestrava3View* view = app.mainFrame()->mapViewWnd();
             return std::to_string(view->frameCount()) + " frames, " +
                    std::to_string(view->GetMapFrameMap(0).query<ILayerGroup>()->count()) + " layers, " +
                    std::to_string(UiSeam::messages().size()) + " messages";
         },
         "2 frames, 3 layers, 0 messages"},
        {"document version 3.2 is not read as 3",
         [&] { return app.OpenDocumentFile(v32) ? std::to_string(doc()->storageVersion) : "not opened"; }, "101"},
        {"snaptolerance 2.5 reads as 2.5 and is written with a point",
         [&] {
             // A round trip through the settings: the text is loaded into the field, then saved
             // over itself. The expected "2.500000" differs from the "2.5" put in here, which
             // proves that saving rewrote the entry.
             custom(true).setString("snaptolerance", "2.5");
             app.LoadCustomSettings();
             const std::string read = number(app.snaptolerance);
             app.SaveCustomSettings();
             return read + " " + custom().getString("snaptolerance").value_or("missing");
         },
         "2.5 2.500000"},
        {"the numeric edit shows and reads a point",
         [&] {
             // Both directions are tested apart: 0.575 goes in as a number and is read as text,
             // then "2.5" goes in as text and is read as a number. Taking the point for German
             // grouping would give 25.
             SetNumEditValue(&edit, 0.575);
             const std::string shown = edit.text().toStdString();
             edit.setText(QStringLiteral("2.5"));
             return shown + " " + number(GetNumEditValue(&edit));
         },
         "0.575 2.5"},
        {"the scale combo reads 2500.5", [] { return number(ParseScaleText(QStringLiteral("1:2500.5"))); }, "2500.5"},
        {"the scale combo reads what it shows",
         [] { return number(ParseScaleText(FormatScaleText(2500.5, true))); }, "2500.5"},
        {"the scale combo reads the user's decimal comma",
         [] { return number(ParseScaleText(QStringLiteral("1:2.500,5"))); }, "2500.5"},
        {"the map scale box reads the user's grouping",
         [] { return std::to_string(ParseScaleBoxText(QStringLiteral("1:25.000"))); }, "25000"},
        {"the map scale box reads what it shows",
         [] { return std::to_string(ParseScaleBoxText(ScaleBoxText(1.0 / 25000, true))); }, "25000"},
        {"stored XML numbers are written with a point", [] { return DoubleToText(0.575); }, "0.575"},
        {"stored XML numbers are read with a point", [] { return number(TextToDouble("0.575", -1)); }, "0.575"},
    };
    // The cases run in table order on the same program and edit, so a document opened by one is
    // still open for the next.
    for (const Case& c : cases) {
        std::string got;
        try {
            got = c.run();
        } catch (const std::exception& e) {
            // An exception turns into a mismatch with its message, and the remaining cases still
            // run.
            got = std::string("threw: ") + e.what();
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
    app.ExitInstance();
}

}  // namespace
