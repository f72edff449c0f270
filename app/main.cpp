// The program: a QApplication, then the application object's start-up, loop and shutdown.
#include <QApplication>

#include "app/CKestrava3App.h"

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrava"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrava Desktop"));
    CKestrava3App theApp(QApplication::arguments());
    return theApp.Run();
}
