#pragma once
// The docking pane "Python": a console in which the user types Python after
// ">>> " (Ctrl+Enter or Shift+Enter continue the block after "... ", Enter
// runs it), with completion after a dot, colouring of keywords and built-in
// names, and Ctrl+C to interrupt a run. The pane owns the interpreter's use
// by the program: the script runners of the frame run code through
// RunPythonCode, which echoes into the console and honours the busy flag.
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTextCursor>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "automation/python/CHintDialog.h"

class CMainFrame;
class QTextEdit;
class QKeyEvent;

class CPythonWindow : public QWidget {
    Q_OBJECT
public:
    explicit CPythonWindow(CMainFrame* frame, QWidget* parent = nullptr);
    ~CPythonWindow() override;

    // Makes the console and starts the interpreter (once for the program);
    // 0, or -1 when the interpreter cannot start (the console says why).
    int OnCreate();
    void ReleaseApplicationObject();

    // The quiet run: the printed text, or the error text or "Unknown error."
    // with failed set.
    QString RunPythonCaptured(const QString& code, bool* failed);
    // The run of the script runners: nothing while the busy flag is 0; the
    // result and errors echoed into the console when asked; printed paths of
    // a script with a call added to the map when kvpy.env.addOutputsToMap.
    // `values` are bound in Python under their names for the run (program
    // texts reach the code as values, never as source).
    QString RunPythonCode(const QString& code, bool echo, bool* failed,
                          const std::map<std::string, QString>& values = {});
    // Whether the shared busy flag says 0: a run goes on, or another holder
    // of the flag asked that nothing runs.
    bool IsBusy() const;
    void AppendConsoleText(const QString& text, unsigned colour);
    void ClearConsole();

    QTextEdit* console() const { return console_; }
    CHintDialog* completionPopup() const { return popup_; }
    const QMap<QString, QString>& layerReferences() const { return layerRefs_; }
    const QStringList& keywordList() const { return keywords_; }

    // Windows colour values (0x00BBGGRR) of the console's texts.
    static constexpr unsigned kPromptColour = 0x000077;
    static constexpr unsigned kOutputColour = 0xFF0000;
    static constexpr unsigned kErrorColour = 0x0000FF;
    static constexpr unsigned kKeywordColour = 0x0077FF;
    static constexpr unsigned kBuiltinColour = 0x900090;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PreTranslateKey(QKeyEvent* key, bool press);
    bool IsEditAllowed(bool backspace) const;
    void RunBlock();
    QString GetWordAfterDot() const;
    QStringList BuildMemberList();
    void ShowCompletionPopup();
    void ColourWordAtCaret();
    bool InsertChosenEntry();
    bool StepOverAutoParen();
    void DestroyPopup();
    void RecallHistory(int step);
    void BuildKeywordList();
    void BuildBuiltinList();
    void AddOutputsToMap(const QStringList& paths);

    CMainFrame* frame_;
    QTextEdit* console_ = nullptr;
    QStringList keywords_;
    QStringList builtins_;
    QPointer<CHintDialog> popup_;
    QMap<QString, QString> layerRefs_;
    QStringList history_;
    int historyAt_ = 0;
    // The ")"s put in after a "(" that followed a completion, innermost last,
    // while they are there: a typed ")" steps over the one at the caret, so
    // nested calls keep as many closing brackets as were typed.
    std::vector<QTextCursor> autoParens_;
    bool created_ = false;
};
