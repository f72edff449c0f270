// File > Save As onto a disk that is really full: the message says the disk
// is full and names the user's file (never a hidden file the save works in),
// the file there keeps its bytes, and nothing is left beside it. So too when
// the program's temporary folder is on the full disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMapLayer.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/SmallDisk.h"

using kv::framework::UiSeam;

// Named: the test programs are built in units of several files.
namespace save_as_full_disk {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// File > Save As to path; the messages shown, each answered OK.
QStringList saveAs(kv::test::ShownProgram& program, const QString& path)
{
    QStringList told;
    kv::framework::ScopedResponders responders;
    UiSeam::setFileResponder([path](const kv::framework::FileDialogRequest&) {
        return kv::framework::FileDialogResult{true, {path}, 1};
    });
    UiSeam::setMessageResponder([&told](const kv::framework::MessageRequest& m) {
        told << m.text;
        return int(kv::framework::IDOK);
    });
    program.frame->router()->execute(kv::ids::ID_FILE_SAVE_AS);
    return told;
}

// Sets the program's home (and with it its temporary folder) for a while.
class HomeFolder {
public:
    explicit HomeFolder(const QString& path) : old_(qgetenv("KESTRAVA_HOME")) { qputenv("KESTRAVA_HOME", path.toUtf8()); }
    ~HomeFolder() { qputenv("KESTRAVA_HOME", old_); }

private:
    QByteArray old_;
};

TEST(SaveAsFullDisk, TheMessageSaysTheDiskIsFullNamesTheFileAndTheFileStaysAsItWas)
{
    const QString full = qt_error_string(ENOSPC);
    for (const bool tempOnFullDisk : {false, true}) {
        SCOPED_TRACE(tempOnFullDisk ? "the temporary folder on the full disk too" : "the temporary folder elsewhere");
        kv::test::SmallDisk disk(1024);
        if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
        const QString folder = QString::fromStdString(disk.path());
        kv::test::ShownProgram program;
        ASSERT_TRUE(program.start());
        const QString path = folder + QStringLiteral("/map.kvd");
        ASSERT_TRUE(saveAs(program, path).isEmpty());
        const QByteArray before = bytesOf(path);
        ASSERT_FALSE(before.isEmpty());

        std::optional<HomeFolder> home;
        if (tempOnFullDisk) home.emplace(folder + QStringLiteral("/home"));
        auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
        group->setName("Added after the first save");
        program.view->GetActiveMap().query<ILayerGroup>()->add(group.get());
        program.doc->SetModifiedFlag(true);
        ASSERT_TRUE(disk.fill());

        const QStringList told = saveAs(program, path);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        const QString& text = told.front();
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path)))) << text.toStdString();
        EXPECT_TRUE(text.contains(full)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("The file on disk is unchanged."))) << text.toStdString();
        // No other file is named: neither the hidden file the document is
        // written in first nor the storage's file in the temporary folder.
        EXPECT_FALSE(text.contains(QStringLiteral("/."))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(".stg"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("_Kv"))) << text.toStdString();
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_TRUE(program.doc->IsModified());
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        EXPECT_EQ(left, (QStringList{"filler", "map.kvd"}));
    }
}

}  // namespace save_as_full_disk
