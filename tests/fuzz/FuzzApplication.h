#pragma once
// An offscreen application for harnesses whose objects need Qt's GUI classes.
#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

#include "tests/fuzz/FuzzSupport.h"

namespace kv::fuzz {

// Settings in the scratch folder and Qt's messages dropped (a rejected input
// may warn on every run).
inline void prepareOffscreenEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KESTRAVA_HOME", QByteArray::fromStdString((scratchFolder() / "home").string()));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Starts it in that environment.
inline void startOffscreenApplication(int* argc, char*** argv)
{
    prepareOffscreenEnvironment();
    static QApplication app(*argc, *argv);
}

}  // namespace kv::fuzz
