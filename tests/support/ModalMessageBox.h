#pragma once
// A message answered the way a user meets a real one, for a test's message
// responder: a modal box over the active window runs its own event loop
// (which takes the focus from the widget that was typed into and serves
// timers and posted events meanwhile), `meanwhile` runs inside that loop as
// something of the program arriving while the box is up would, and Enter on
// the box closes it with OK; the window that was active is active again, as
// a window manager makes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/framework/UiSeam.h"

namespace kv::test {

inline void AnswerInModalBox(const QString& text, const std::function<void()>& meanwhile = {})
{
    const QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(active);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    QPointer<QMessageBox> shown(&box);
    QTimer::singleShot(0, &box, [shown, meanwhile] {
        if (!shown) return;
        // The box takes the focus as it comes up.
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        if (meanwhile) meanwhile();
        if (shown) QTest::keyClick(shown, Qt::Key_Return);
    });
    box.exec();
    if (active) {
        active->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(active));
    }
}

// While it lives every message comes up as a real modal box as above, with
// `meanwhile` run in its loop when set, and is then answered by the
// responder set before (OK without one).
class ModalMessageBoxes {
public:
    ModalMessageBoxes() : before_(kv::framework::UiSeam::messageResponder())
    {
        kv::framework::UiSeam::setMessageResponder([this](const kv::framework::MessageRequest& r) {
            AnswerInModalBox(r.text, meanwhile);
            return before_ ? before_(r) : int(kv::framework::IDOK);
        });
    }
    ~ModalMessageBoxes() { kv::framework::UiSeam::setMessageResponder(before_); }
    ModalMessageBoxes(const ModalMessageBoxes&) = delete;
    ModalMessageBoxes& operator=(const ModalMessageBoxes&) = delete;

    std::function<void()> meanwhile;

private:
    kv::framework::UiSeam::MessageResponder before_;
};

}  // namespace kv::test
