// Opens the symbol selector over a small window that shows the symbol before
// and after, as a page with a symbol button would; prints the chosen colour.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <cstdio>

#include "common/controls/CSymbolButton.h"
#include "common/controls/SymbolSelection.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/StyleFile.h"
#include "engine/control/NavigationTools.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kv::engine::registerCartoClasses();
    kv::engine::registerControlClasses();
    if (argc > 1) kv::engine::setShippedStylesFolder(argv[1]);
    const std::string kind = argc > 2 ? argv[2] : "FillSymbol";

    QWidget window;
    window.setWindowTitle(QStringLiteral("Symbol button"));
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Fill symbol:"), &window));
    auto* button = new CSymbolButton(&window);
    button->setMinimumSize(90, 40);
    auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
    fill->setColor(0x73FFA4);
    auto outline = kv::com::make<kv::engine::SimpleLineSymbol>();
    outline->setColor(0x00AC39);
    fill->setOutline(outline.get());
    button->setSymbol(fill.get());
    layout->addWidget(button);
    window.resize(260, 80);
    window.move(40, 40);
    window.show();

    int code = 0;
    QTimer::singleShot(300, [&] {
        auto chosen = kind == "FillSymbol" ? (button->chooseSymbol(), button->symbol())
                                           : SelectSymbol(CreateSymbolSelector().get(), &window, "", kind, nullptr);
        if (chosen) std::printf("chosen colour 0x%06X\n", chosen->color());
        else
            std::printf("cancelled\n");
        std::fflush(stdout);
        QTimer::singleShot(1500, &app, &QApplication::quit);
    });
    code = app.exec();
    return code;
}
