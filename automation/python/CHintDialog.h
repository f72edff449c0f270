#pragma once
// The completion list of the Python console: a small frameless window under
// the caret that never takes the focus; the console hands it the keys that
// move its selection or choose an entry.
#include <QFrame>
#include <QStringList>

class QKeyEvent;
class QListWidget;

class CHintDialog : public QFrame {
    Q_OBJECT
public:
    explicit CHintDialog(QWidget* owner = nullptr);

    // Fills the list and places the popup at (x, y) in screen coordinates:
    // 200 pixels wide and count + 0.5 entries high, 10.5 at most.
    void ShowItems(int x, int y, const QStringList& items);
    // The current entry (the first when none or the first is current).
    QString GetSelectedItem();
    // Makes the first entry that begins with the prefix (case ignored) current.
    void SelectByPrefix(const QString& prefix);
    // Enter, Tab and Space choose; Up, Down, Page Up and Page Down move. True
    // when the key was one of them.
    bool HandleKey(const QKeyEvent& key);
    void OnChoose();

    bool chosen() const { return chosen_; }
    void clearChosen() { chosen_ = false; }
    const QString& chosenText() const { return chosenText_; }
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_;
    QStringList items_;
    bool chosen_ = false;
    QString chosenText_;
};
