#pragma once
// The Layout Template dialog: the thumbnails of the program's templates
// ("Standard") and of the user's ("User Defined") on two tabs; OK hands the
// chosen template's path to the page. The user's templates can be deleted.
#include <QImage>
#include <QString>
#include <vector>

#include "app/CKvDialog.h"

class QListWidget;
class QPushButton;
class QTabBar;

class CTemplateDlg : public CKvDialog {
    Q_OBJECT
public:
    explicit CTemplateDlg(QWidget* parent = nullptr);

    // The path of the template chosen with OK; empty otherwise.
    QString chosenPath() const { return chosenPath_; }

    // The tab shown (0 standard, 1 user defined) and its templates.
    int tab() const { return tab_; }
    void setTab(int tab);
    QStringList templatePaths(int tab) const;
    void selectTemplate(int index);
    int selectedTemplate() const;
    void OnDelete();

    // A template the dialog lists: read as a template, with a thumbnail
    // element; the picture (null when it cannot be decoded) in *thumbnail.
    static bool ReadTemplateFile(const QString& path, QImage* thumbnail);

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void AddTemplateFile(const QString& path, int tab);
    void FillTemplateList();

    struct Entry {
        QString path;
        QImage thumbnail;
    };
    std::vector<Entry> templates_[2];
    int tab_ = 0;
    QString chosenPath_;
    QTabBar* tabs_;
    QListWidget* list_;
    QPushButton* delete_;
};
