#include "document/SourceOpenedOnWorker.h"

#include <algorithm>
#include <optional>

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include "engine/formats/OpenedAhead.h"
#include "engine/formats/WholeFileCopy.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/InterfaceThreadWait.h"

void LogProcessMemory(const QString& step)
{
    static const bool wanted = !qEnvironmentVariableIsEmpty("KESTRAVA_LOG_MEMORY");
    if (!wanted) return;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return;
    QStringList held;
    for (const QByteArray& line : status.readAll().split('\n'))
        // Resident memory split into the process's own (anonymous) and the
        // files mapped in (library code paged in by first use, shared and
        // given back by the system when it needs the room).
        if (line.startsWith("VmRSS:") || line.startsWith("VmHWM:") || line.startsWith("RssAnon:") || line.startsWith("RssFile:"))
            held << QString::fromLatin1(line.simplified());
    qInfo().noquote() << "Memory after" << step + QLatin1Char(':') << held.join(QStringLiteral(", "));
}

bool OpensOnWorker(const QString& path) { return kv::engine::WholeFileCopy::wanted(path.toStdString()); }

namespace {

// Shows the progress of the worker's reading of `file` until it ends or the
// user cancels; the finished reading, or none when cancelled. A cancelled
// worker is not waited for: it stops at its next read or step, and what it
// opened goes with it.
std::shared_ptr<kv::engine::OpenedAhead> readAheadOnWorker(const std::string& file, bool everyClass, const QString& title,
                                                           QWidget* parent)
{
    const QString name = QFileInfo(QString::fromStdString(file)).fileName();
    QElapsedTimer clock;
    clock.start();
    auto ahead = kv::engine::OpenedAhead::start({{file, {}, false, everyClass}});
    const QString indexing = QStringLiteral("Indexing %1 for drawing...").arg(name);
    QProgressDialog progress(indexing, QStringLiteral("Cancel"), 0, 0, parent);
    // As wide as its longer text from the start: the window would widen when
    // the reading turns to indexing and move Cancel from under the pointer.
    progress.setMinimumWidth(progress.sizeHint().width());
    progress.setLabelText(QStringLiteral("Reading %1...").arg(name));
    progress.setWindowTitle(title);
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
        if (percent >= 0 && progress.maximum() == 0) progress.setMaximum(100);
        if (percent >= kv::engine::WholeFileCopy::kParsedPercent && progress.value() < kv::engine::WholeFileCopy::kParsedPercent)
            progress.setLabelText(indexing);
        if (percent >= 0) progress.setValue(std::min(percent, 99));
    });
    poll.start();
    const kv::framework::InterfaceThreadWait waiting(QStringLiteral("reading %1").arg(name));
    // Finished as the window closes by itself: not a cancel. A Cancel and
    // the worker's end are decided in one step: a cancel that comes after
    // the end takes the reading, one before it leaves nothing to take.
    const bool answeredOk = kv::framework::UiSeam::runModal(progress) == kv::framework::IDOK;
    poll.stop();
    if (!answeredOk && ahead->cancel()) {
        LogProcessMemory(QStringLiteral("cancelling %1 after %2 s").arg(name, QString::number(clock.elapsed() / 1000.0, 'f', 1)));
        return nullptr;
    }
    // Answered before the end (an unattended answer): the windows paint meanwhile.
    // The reading itself runs on its worker; the wait is here because the
    // callers (Add Data, a document's opening) take the opened class as this
    // function's result. The user's input waits, so nothing is started
    // meanwhile that the opening would meet half done.
    while (!ahead->finished()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    LogProcessMemory(QStringLiteral("reading %1 in %2 s").arg(name, QString::number(clock.elapsed() / 1000.0, 'f', 1)));
    return ahead;
}

std::optional<kv::engine::OpenedAhead::Result> readOnWorker(const std::string& file, bool everyClass, QWidget* parent)
{
    auto ahead = readAheadOnWorker(file, everyClass, QStringLiteral("Add Data"), parent);
    if (!ahead) return std::nullopt;
    auto result = ahead->take(false, file, {});
    if (!result) result.emplace();
    return result;
}

QString failureText(const kv::engine::OpenedAhead::Result& result, const QString& name)
{
    return result.error ? QString::fromStdString(kv::com::errorText(*result.error)) : QStringLiteral("%1 could not be read").arg(name);
}

}  // namespace

SourceOpenedOnWorker OpenSourceOnWorker(const QString& path, QWidget* parent)
{
    SourceOpenedOnWorker out;
    const auto result = readOnWorker(path.toStdString(), false, parent);
    out.cancelled = !result;
    if (out.cancelled) return out;
    out.featureClass = kv::com::query<IFeatureClass>(result->object);
    if (!out.featureClass) out.error = failureText(*result, QFileInfo(path).fileName());
    return out;
}

ClassesOpenedOnWorker OpenClassesOnWorker(const QString& path, QWidget* parent)
{
    ClassesOpenedOnWorker out;
    const auto result = readOnWorker(path.toStdString(), true, parent);
    out.cancelled = !result;
    if (out.cancelled) return out;
    for (const auto& c : result->classes) {
        ClassesOpenedOnWorker::Class entry{QString::fromStdString(c.name), kv::com::query<IFeatureClass>(c.object), {}};
        if (!entry.featureClass) entry.error = c.error ? QString::fromStdString(kv::com::errorText(*c.error)) : QStringLiteral("not read");
        out.classes.push_back(std::move(entry));
    }
    if (out.classes.empty()) out.error = failureText(*result, QFileInfo(path).fileName());
    return out;
}

std::shared_ptr<kv::engine::OpenedAhead> ReadSourceAheadOnWorker(const QString& path, const QString& title, QWidget* parent)
{
    return readAheadOnWorker(path.toStdString(), false, title, parent);
}
