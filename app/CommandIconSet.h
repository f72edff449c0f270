#pragma once
// The pictures of the built-in commands: the icon named for the command in the
// desktop icon theme (breeze), else the program's own drawing, else a
// lettered stand-in made from the command's text. Drawings are SVG, so the
// buttons stay sharp at any screen scale.
#include <QIcon>
#include <QString>
#include <QStringList>

class CommandIconSet {
public:
    enum class Source { Theme,
                        Own,
                        StandIn };
    struct Picture {
        QIcon icon;
        Source source = Source::StandIn;
        QString file;  // the drawing shown (empty for a stand-in)
    };

    // The theme the table names its icons in.
    static QString themeName() { return QStringLiteral("breeze"); }
    // The folders searched for theme icons: those of the installed theme,
    // unless replaced (a test points them at a folder of its own).
    static QStringList themeFolders();
    static void setThemeFolders(const QStringList& folders);
    static void useInstalledTheme();

    // The picture of a command for an icon size in pixels; `text` names the
    // stand-in (its first letters) when neither the theme nor the program
    // has a drawing.
    static Picture pictureOf(int commandId, int size, const QString& text);
    // A rounded square with up to two initials of the words of `text`, drawn
    // at each size so it stays sharp when scaled.
    static QIcon StandInIcon(const QString& text);

private:
    // pictureOf, looked up afresh.
    static Picture findPicture(int commandId, int size, const QString& text);
};
