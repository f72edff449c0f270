#pragma once
// Stands in for the desktop's browser, mail and file handlers while a test
// runs: every URL handed to QDesktopServices for the schemes it took over is
// recorded and nothing is started.
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace kv::test {

class FakeUrlHandler : public QObject {
    Q_OBJECT
public:
    FakeUrlHandler()
    {
        for (const QString& scheme : schemes()) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~FakeUrlHandler() override
    {
        for (const QString& scheme : schemes()) QDesktopServices::unsetUrlHandler(scheme);
    }
    static QStringList schemes()
    {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file"),
                QStringLiteral("ftp"), QStringLiteral("javascript"), QStringLiteral("smb")};
    }
    std::vector<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace kv::test
