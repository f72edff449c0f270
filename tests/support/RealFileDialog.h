#pragma once
// Drives the program's real file dialog as a user does: while it lives, file
// dialogs are shown even on the offscreen platform, and the next one that
// opens is found among the top-level widgets, handed to `answer` (which looks
// at it and types a name, as a user would) and accepted with its own Save or
// Open handling.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "platform/framework/UiSeam.h"

namespace kv::test {

class RealFileDialog {
public:
    // answer: returns the name to type into the name box (empty: leave it as proposed).
    explicit RealFileDialog(std::function<QString(QFileDialog&)> answer) : answer_(std::move(answer))
    {
        kv::framework::UiSeam::setRealFileDialogs(true);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                timer_.stop();
                ++answered_;
                const QString typed = answer_(*dialog);
                if (!typed.isNull()) {
                    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(typed);
                }
                static_cast<QDialog*>(dialog)->accept();  // its own Save or Open handling
                return;
            }
        });
        timer_.start();
    }
    ~RealFileDialog() { kv::framework::UiSeam::setRealFileDialogs(false); }
    RealFileDialog(const RealFileDialog&) = delete;
    RealFileDialog& operator=(const RealFileDialog&) = delete;

    // How many dialogs were answered.
    int answered() const { return answered_; }

private:
    std::function<QString(QFileDialog&)> answer_;
    QTimer timer_;
    int answered_ = 0;
};

}  // namespace kv::test
