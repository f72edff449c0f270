#pragma once
// The seven pages of the Options sheet (Tools > Options...). Each page edits
// the user settings in place: it copies them into its controls when it is
// first shown and back when the user presses OK or Apply. The settings reach
// the profile when the program saves them at exit.
#include <QListWidget>
#include <QString>
#include <vector>

#include "app/CPropertyPageR.h"
#include "document/CustomSettings.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QRadioButton;
namespace kv::framework {
class ColorButton;
}

// The check box "Use system font" with the font and size combo boxes it
// switches off; shared by the Data Content and Table pages.
class OptionFontControls {
public:
    OptionFontControls(QWidget* page, const QString& checkText, int checkId);
    QCheckBox* systemFontBox() const { return system_; }
    QFontComboBox* font() const { return font_; }
    QComboBox* size() const { return size_; }
    void load(int sysfont, const QString& font, int size);
    // A combo without a selection keeps the setting it stands for.
    void store(int& sysfont, QString& font, int& size) const;

private:
    void follow();
    QCheckBox* system_;
    QFontComboBox* font_;
    QComboBox* size_;
};

// Owner-drawn list of legend-patch shapes; each entry carries its path text.
class CPathStyleList : public QListWidget {
    Q_OBJECT
public:
    CPathStyleList(bool fill, QWidget* parent = nullptr);
    bool fillShapes() const { return fill_; }
    void addPath(const QString& path);
    QString pathAt(int row) const;
    // The first entry whose path is text; the first entry for an empty text,
    // none (-1) when nothing matches.
    void selectPath(const QString& text);

private:
    bool fill_;
};

class COptionGeneral : public CPropertyPageR {
    Q_OBJECT
public:
    explicit COptionGeneral(CustomSettings& settings, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CustomSettings& s_;
    QCheckBox *splash_, *newlyVisible_, *loadTemplate_;
    QRadioButton *zoomIn_, *zoomOut_, *centreMap_, *centreCursor_;
    // The program that opens the scripts of user commands (empty: IDLE).
    QLineEdit* pythonEditor_;
};

class COptionMapView : public CPropertyPageR {
    Q_OBJECT
public:
    explicit COptionMapView(CustomSettings& settings, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CustomSettings& s_;
    QRadioButton *fit_, *keepScale_;
    QLineEdit* places_;
};

class COptionTOC : public CPropertyPageR {
    Q_OBJECT
public:
    explicit COptionTOC(CustomSettings& settings, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    bool OnApply() override;
    // Where the shapes are read from: "TOCPath.xml" in the program folder.
    static QString pathFile();

private:
    void loadPaths();
    CustomSettings& s_;
    OptionFontControls fonts_;
    CPathStyleList *fillList_, *lineList_;
};

class COptionTable : public CPropertyPageR {
    Q_OBJECT
public:
    explicit COptionTable(CustomSettings& settings, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    bool OnApply() override;
    // The code pages offered, in the combo box's order (0 is "<None>").
    static const std::vector<int>& codePages();

private:
    CustomSettings& s_;
    OptionFontControls fonts_;
    QComboBox* codePage_;
    kv::framework::ColorButton *text_, *selected_, *highlighted_;
};

class COptionEditing : public CPropertyPageR {
    Q_OBJECT
public:
    explicit COptionEditing(CustomSettings& settings, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CustomSettings& s_;
    QCheckBox *attributes_, *sizing_;
    QLineEdit* places_;
};

class OptionRaster : public CPropertyPageR {
    Q_OBJECT
public:
    explicit OptionRaster(CustomSettings& settings, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CustomSettings& s_;
    QRadioButton *ask_, *always_, *never_;
};

class COptionConnection : public CPropertyPageR {
    Q_OBJECT
public:
    // proxyServer: "host:port" of the system's proxy, read when the page is made.
    explicit COptionConnection(CustomSettings& settings, const QString& proxyServer, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CustomSettings& s_;
    QString proxy_;
    QLineEdit *address_, *port_, *account_, *password_;
};

// Every change the user makes in these buttons, boxes, lists and edits marks
// the page modified (filling them does not).
void MarkModifiedOnChange(kv::framework::PropertyPage* page, const std::vector<QWidget*>& controls);
