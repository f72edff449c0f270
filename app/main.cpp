// The program: its QApplication (which stops an error that escapes an event
// handler), then the application object's start-up, loop and shutdown.
#include "app/CKestrava3App.h"
#include "platform/framework/CharacterLocale.h"
#include "platform/framework/EventApplication.h"

int main(int argc, char** argv)
{
    kv::framework::EventApplication qapp(argc, argv);
    // After Qt has set the C library's locale from the environment.
    kv::framework::KeepPlainAsciiCaseMapping();
    QApplication::setApplicationName(QStringLiteral("Kestrava"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrava Desktop"));
    CKestrava3App theApp(QApplication::arguments());
    return theApp.Run();
}
