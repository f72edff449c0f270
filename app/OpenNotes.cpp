#include "app/OpenNotes.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QTextStream>
#include <atomic>

#include "engine/data/NotesForUser.h"
#include "platform/framework/UiSeam.h"

namespace {

// One telling waits at a time: the notes of many opens go together.
std::atomic<bool> g_tellingPosted{false};
// The window the notes are told over; none while no window is shown.
QPointer<QWidget> g_window;

void tellOnStandardError(const std::vector<std::string>& notes)
{
    for (const std::string& note : notes) QTextStream(stderr) << "Kestrava: " << QString::fromStdString(note) << Qt::endl;
}

void tellWaitingNotes()
{
    g_tellingPosted = false;
    const auto notes = kv::engine::takeNotesForUser();
    if (notes.empty()) return;
    if (!g_window) return tellOnStandardError(notes);
    QStringList text;
    for (const std::string& note : notes) text << QString::fromStdString(note);
    kv::framework::UiSeam::messageBox(text.join(QStringLiteral("\n\n")), QString(),
                                      kv::framework::MB_OK | kv::framework::MB_ICONWARNING, g_window);
}

}  // namespace

void StartTellingOpenNotes()
{
    kv::engine::setNoteListener([] {
        // Notes come from any thread that opens data; they are told on the
        // interface thread after the open at hand, which may tell them first.
        if (g_tellingPosted.exchange(true) || !qApp) return;
        QMetaObject::invokeMethod(qApp, &tellWaitingNotes, Qt::QueuedConnection);
    });
}

void TellOpenNotesOver(QWidget* window) { g_window = window; }

void StopTellingOpenNotes() { kv::engine::setNoteListener({}); }

void TellOpenNotesOnStandardError() { tellOnStandardError(kv::engine::takeNotesForUser()); }
