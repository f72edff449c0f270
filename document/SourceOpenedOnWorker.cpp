#include "document/SourceOpenedOnWorker.h"

#include <algorithm>

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include "engine/data/OpenedAhead.h"
#include "engine/data/WholeFileCopy.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"

void LogProcessMemory(const QString& step)
{
    static const bool wanted = !qEnvironmentVariableIsEmpty("KESTRAVA_LOG_MEMORY");
    if (!wanted) return;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return;
    QStringList held;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:") || line.startsWith("VmHWM:")) held << QString::fromLatin1(line.simplified());
    qInfo().noquote() << "Memory after" << step + QLatin1Char(':') << held.join(QStringLiteral(", "));
}

bool OpensOnWorker(const QString& path) { return kv::engine::WholeFileCopy::wanted(path.toStdString()); }

SourceOpenedOnWorker OpenSourceOnWorker(const QString& path, QWidget* parent)
{
    const std::string file = path.toStdString();
    const QString name = QFileInfo(path).fileName();
    QElapsedTimer clock;
    clock.start();
    auto ahead = kv::engine::OpenedAhead::start({{file, {}, false}});
    QProgressDialog progress(QStringLiteral("Reading %1...").arg(name), QStringLiteral("Cancel"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Add Data"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
        if (ahead->finished()) {
            poll.stop();
            progress.done(QDialog::Accepted);
            return;
        }
        const int percent = ahead->percent();
        if (percent >= 0 && progress.maximum() == 0) {
            progress.setLabelText(QStringLiteral("Indexing %1 for drawing...").arg(name));
            progress.setMaximum(100);
        }
        if (percent >= 0) progress.setValue(std::min(percent, 99));
    });
    poll.start();
    SourceOpenedOnWorker out;
    out.cancelled = kv::framework::UiSeam::runModal(progress) != kv::framework::IDOK;
    poll.stop();
    if (out.cancelled) ahead->cancel();
    // The worker stops at its next step once cancelled (a parse under way
    // runs to its end first); meanwhile the windows paint.
    while (!ahead->finished()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    auto result = ahead->take(false, file, {});
    LogProcessMemory(QStringLiteral("%1 %2 in %3 s").arg(out.cancelled ? QStringLiteral("cancelling") : QStringLiteral("reading"), name,
                                                        QString::number(clock.elapsed() / 1000.0, 'f', 1)));
    if (out.cancelled) return out;
    if (!result || result->error) {
        out.error = result && result->error ? QString::fromStdString(kv::com::errorText(*result->error))
                                            : QStringLiteral("%1 could not be read").arg(name);
        return out;
    }
    out.featureClass = kv::com::query<IFeatureClass>(result->object);
    return out;
}
