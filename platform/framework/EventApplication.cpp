#include "platform/framework/EventApplication.h"

#include <QDebug>
#include <QElapsedTimer>

#include "platform/com/ErrorInfo.h"
#include "platform/framework/UiSeam.h"

namespace kv::framework {

namespace {

// The error reported last: a handler that fails again while the user reads
// about it, or again at once after (a paint handler repainting behind the
// box), is logged only.
struct LastEscapedError {
    QString text;
    QString details;
    bool showing = false;
    QElapsedTimer sinceClosed;
};
LastEscapedError& lastEscapedError()
{
    static LastEscapedError r;
    return r;
}
constexpr qint64 kRepeatQuietMs = 2000;

void reportEscapedError()
{
    const HRESULT hr = kv::com::resultOfCaughtError();
    // The result code's own words where the error kept none.
    const kv::com::ComError plain(hr, IID_NULL);
    const kv::com::ComError why = kv::com::takeErrorInfo().value_or(plain);
    const QString words = QString::fromStdString(why.text());
    const QString details = QString::fromStdString(why.details().empty() ? plain.details() : why.details());
    qCritical().noquote() << "An error stopped an event handler:" << words << "--" << details;
    LastEscapedError& r = lastEscapedError();
    const bool repeated = words == r.text && details == r.details && r.sinceClosed.isValid() &&
                          r.sinceClosed.elapsed() < kRepeatQuietMs;
    if (r.showing || repeated) return;
    r.text = words;
    r.details = details;
    r.showing = true;
    UiSeam::messageBoxWithDetails(
        QStringLiteral("%1\n\nWhat was being done stopped there; the program and the open document stay open.").arg(words),
        details, QString(), MB_OK | MB_ICONERROR);
    r.showing = false;
    r.sinceClosed.start();
}

}  // namespace

bool EventApplication::Deliver(QObject* receiver, QEvent* event)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return false;
    try {
        return app->QApplication::notify(receiver, event);
    } catch (...) {
        reportEscapedError();
        return false;
    }
}

void EventApplication::ReportCaughtError() { reportEscapedError(); }

}  // namespace kv::framework
