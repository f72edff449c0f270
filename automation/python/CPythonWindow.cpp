/*
 * Runs a Python console in one text widget: the prompt, the typed input and the output share a
 * document, and key events decide what may change in it. OnCreate must come first, since it builds
 * the widget, starts the interpreter and loads the word lists. The event filter then sends key
 * presses and releases to PreTranslateKey, where a press can edit, recall or run a block, and a
 * release, when the character is already in the text, drives completion and colouring. RunBlock
 * runs what the user typed, RunPythonCode what a caller passes in; both write through
 * AppendConsoleText.
 */
#include "automation/python/CPythonWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/python/CHintDialog.h"
#include "automation/python/ConsoleText.h"
#include "automation/python/PythonBridge.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"

using kv::automation::python::PythonBridge;
namespace console = kv::automation::python;

namespace {

// The low byte is red and the third is blue, so 0x0000FF gives pure red and 0xFF0000 pure blue.
// Higher bits are ignored.
QColor windowsColour(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Arrows move the caret anywhere; they are never refused.
bool isArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

bool isNavigation(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
    case Qt::Key_Insert: return true;
    default: return false;
    }
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

CPythonWindow::CPythonWindow(CMainFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("PythonWindow"));
}

CPythonWindow::~CPythonWindow() { DestroyPopup(); }

int CPythonWindow::OnCreate()
{
    if (created_) return 0;
    console_ = new QTextEdit(this);
    console_->setObjectName(QStringLiteral("console90000"));
    console_->setAcceptRichText(false);
    console_->setAcceptDrops(false);
    // The text widget's standard menu would offer Cut and Paste, which change text without passing
    // the checks in PreTranslateKey.
    console_->setContextMenuPolicy(Qt::NoContextMenu);
    console_->setLineWrapMode(QTextEdit::NoWrap);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(14);
    console_->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(console_);
    // Key events reach the text widget itself but mouse presses go to its viewport, so both need
    // the filter.
    console_->installEventFilter(this);
    console_->viewport()->installEventFilter(this);
    created_ = true;

    AppendConsoleText(QLatin1String(console::kPrompt), kPromptColour);
    CKestrava3App* app = CKestrava3App::theApp();
    QString reason;
    // A failed start leaves the console on screen with the reason in it and returns before
    // anything asks the interpreter for its words.
    if (!PythonBridge::instance().start(app ? app->pythonHome : QString(), &reason)) {
        AppendConsoleText(reason + QLatin1Char('\n'), kErrorColour);
        return -1;
    }
    BuildKeywordList();
    BuildBuiltinList();
    PythonBridge::instance().handOverApplication();
    // The console starts with the program's module imported, so that
    // kvpy.app is at hand from the first prompt.
    const console::CapturedRun imported = PythonBridge::instance().run(QStringLiteral("import kvpy"));
    if (!imported.errors.isEmpty()) AppendConsoleText(imported.errors, kErrorColour);
    return 0;
}

void CPythonWindow::ReleaseApplicationObject() { PythonBridge::instance().releaseApplication(); }

void CPythonWindow::BuildKeywordList()
{
    keywords_.clear();
    for (const QString& k : PythonBridge::instance().keywords())
        keywords_ << k << QLatin1Char(' ') + k << QLatin1Char('\t') + k;
}

void CPythonWindow::BuildBuiltinList()
{
    builtins_.clear();
    for (const QString& b : PythonBridge::instance().builtins())
        builtins_ << b << QLatin1Char(' ') + b << QLatin1Char('\t') + b;
}

QString CPythonWindow::RunPythonCaptured(const QString& code, bool* failed)
{
    return PythonBridge::instance().runCaptured(code, failed);
}

// Runs code for a caller and returns its trimmed output. Without echo nothing is written to the
// console, and an error sets failed and is returned in place of the output. A call made while
// another is still running returns an empty string with failed false, so an empty result can also
// mean that nothing ran. failed must point to a bool, as it is written at once.
QString CPythonWindow::RunPythonCode(const QString& code, bool echo, bool* failed,
                                     const std::map<std::string, QString>& values)
{
    PythonBridge& bridge = PythonBridge::instance();
    *failed = false;
    if (IsBusy()) return {};
    // The flag is 0 during the run and -1 after it. It has to be set back straight after the run,
    // or later calls would return at the busy test above.
    bridge.setSharedValue(console::kBusyFlagName, kv::com::Variant(short(0)));
    const console::CapturedRun run = bridge.run(code, values);
    bridge.setSharedValue(console::kBusyFlagName, kv::com::Variant(short(-1)));
    const QString output = run.output.trimmed();
    const QString& errors = run.errors;
    if (!echo) {
        if (!errors.isEmpty()) {
            *failed = true;
            return errors;
        }
        return output;
    }
    const bool any = !output.isEmpty() || !errors.isEmpty();
    if (any) AppendConsoleText(QStringLiteral("\n"), 0);
    if (!output.isEmpty()) {
        AppendConsoleText(output + QLatin1Char('\n'), kOutputColour);
    } else if (!errors.isEmpty()) {
        *failed = true;
        AppendConsoleText(errors, kErrorColour);
    }
    // A script's printed lines are the data sets it made.
    if (errors.isEmpty() && code.contains(QLatin1Char('(')) && code.contains(QLatin1Char(')')) && bridge.addOutputsToMap())
        AddOutputsToMap(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    if (any) {
        AppendConsoleText(QLatin1String(console::kPrompt), kPromptColour);
        console_->moveCursor(QTextCursor::End);
    }
    return output;
}

bool CPythonWindow::IsBusy() const
{
    // Zero means busy, the reverse of what one expects of a flag. A flag that is empty or null
    // counts as idle, so a run can start before the flag was ever set.
    const kv::com::Variant flag = PythonBridge::instance().sharedValue(console::kBusyFlagName);
    return !flag.isEmpty() && !flag.isNull() && flag.toInt32() == 0;
}

void CPythonWindow::AddOutputsToMap(const QStringList& paths)
{
    CKestrava3View* view = frame_ ? frame_->mapViewWnd() : nullptr;
    if (!view) return;
    for (const QString& path : paths)
        if (!path.trimmed().isEmpty()) view->AddDataFileToMap(nullptr, path.trimmed(), true);
}

void CPythonWindow::AppendConsoleText(const QString& text, unsigned colour)
{
    if (!console_) return;
    // A separate cursor writes at the end, so the text lands there wherever the user's caret
    // stands, and a selection is not overwritten.
    QTextCursor end(console_->document());
    end.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(windowsColour(colour));
    end.insertText(text, format);
    // Typing goes on in black at the end.
    console_->setTextCursor(end);
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    console_->setCurrentCharFormat(plain);
    console_->verticalScrollBar()->setValue(console_->verticalScrollBar()->maximum());
}

void CPythonWindow::ClearConsole()
{
    if (!console_) return;
    console_->clear();
    autoParens_.clear();
    AppendConsoleText(QLatin1String(console::kPrompt), kPromptColour);
}

bool CPythonWindow::IsEditAllowed(bool backspace) const
{
    return console::IsEditAllowed(console_->toPlainText(), console_->textCursor().selectionStart(),
                                  backspace ? console::ConsoleKey::Backspace : console::ConsoleKey::Other);
}

void CPythonWindow::DestroyPopup()
{
    // Deletion waits for the event loop, as this can run while a key or mouse event is still being
    // handled. Setting the pointer to null at once makes the next completion create a new list.
    if (popup_) popup_->deleteLater();
    popup_ = nullptr;
}

bool CPythonWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!console_ || (watched != console_ && watched != console_->viewport())) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) DestroyPopup();
        return false;
    case QEvent::KeyPress: return PreTranslateKey(static_cast<QKeyEvent*>(event), true);
    case QEvent::KeyRelease: return PreTranslateKey(static_cast<QKeyEvent*>(event), false);
    case QEvent::ShortcutOverride: {
        // The console's own keys come before the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_V)) {
            event->accept();
            return true;
        }
        return false;
    }
    default: return false;
    }
}

bool CPythonWindow::InsertChosenEntry()
{
    // Two states give an entry: a visible list its current one, a hidden list only one already
    // chosen through OnChoose. A double click hides the list without touching the text, so its
    // choice waits here for the next navigation key or Enter.
    if (!popup_ || (popup_->isHidden() && !popup_->chosen())) return false;
    const QString entry = popup_->isHidden() ? popup_->chosenText() : popup_->GetSelectedItem();
    // Clearing the mark keeps a later key from putting in the same choice again once the list is
    // hidden.
    popup_->clearChosen();
    QTextCursor c = console_->textCursor();
    const int caret = c.selectionStart();
    const QString text = console_->toPlainText();
    // Replaces what stands between the last dot and the caret. In "kvpy.ap" with the caret at 7
    // the dot is at 4, so characters 5 and 6 give way to the entry.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'), caret - 1);
    c.setPosition(int(dot + 1));
    c.setPosition(caret, QTextCursor::KeepAnchor);
    c.insertText(entry);
    console_->setTextCursor(c);
    return true;
}

// Returns true when the key is used up and the text widget must not see it. The order of the tests
// matters: a running script comes before all else, the visible list before the console's own keys,
// and copying before the edit check, so that Ctrl+C works where editing is refused.
bool CPythonWindow::PreTranslateKey(QKeyEvent* key, bool press)
{
    PythonBridge& bridge = PythonBridge::instance();
    const int k = key->key();
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    // While a run goes on only Ctrl+C acts: it interrupts the run.
    if (bridge.running()) {
        if (press && ctrl && k == Qt::Key_C) bridge.requestInterrupt();
        return true;
    }
    // The shown list takes its keys: a move shows the entry in the line at
    // once, a choice puts it there and hides the list.
    if (popup_ && popup_->isVisible()) {
        if (press && k == Qt::Key_Escape) {
            popup_->hide();
            return true;
        }
        // For a choosing key OnChoose has hidden the list by the time HandleKey returns, so
        // InsertChosenEntry takes the stored choice; after a move the list is still visible and
        // its current row is taken.
        if (press && popup_->HandleKey(*key)) return InsertChosenEntry();
        if (!press) {
            // A sign or blank ends the name: the list goes out of the way.
            const QString text = console_->toPlainText();
            const int caret = console_->textCursor().selectionStart();
            const QChar before = caret > 0 ? text.at(caret - 1) : QChar();
            if (!isNameChar(before) && before != QLatin1Char('.') && !isNavigation(k) && !isArrow(k)) popup_->hide();
            else popup_->SelectByPrefix(GetWordAfterDot());
        }
    }
    if (press && ctrl) {
        if (k == Qt::Key_C) {
            console_->copy();
            return true;
        }
        if (k == Qt::Key_V) {
            if (IsEditAllowed(false)) {
                QString text = QApplication::clipboard()->text();
                text.replace(QLatin1Char('\r'), QString());
                text.replace(QLatin1Char('\n'), QStringLiteral("\n... "));
                console_->textCursor().insertText(text);
            }
            return true;
        }
    }
    if (press && isEnter(k) && (ctrl || shift)) {
        AppendConsoleText(QStringLiteral("\n") + QLatin1String(console::kContinuationPrompt), kPromptColour);
        return true;
    }
    // Pressing a modifier alone changes no text, so it is let through, as arrows are. Other
    // presses are dropped where editing is refused, which is why the press steps below need no
    // check of their own.
    if (press && !isArrow(k) && k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt &&
        !IsEditAllowed(k == Qt::Key_Backspace))
        return true;
    if (press && key->text() == QLatin1String(")") && StepOverAutoParen()) return true;
    if (press && isNavigation(k)) {
        if (InsertChosenEntry()) return true;
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && !popup_) {
            // On the one input line, Up and Down bring back earlier blocks.
            const QTextBlock line = console_->textCursor().block();
            if (line.next().isValid() == false && line.text().startsWith(QLatin1String(console::kPrompt))) {
                RecallHistory(k == Qt::Key_Up ? -1 : 1);
                return true;
            }
        }
        return false;
    }
    if (press && k == Qt::Key_Backspace) {
        QTextCursor c = console_->textCursor();
        const QString text = console_->toPlainText();
        const int caret = c.selectionStart();
        if (popup_ && caret > 0 && text.at(caret - 1) == QLatin1Char('.')) DestroyPopup();
        // Right after a continuation prompt: the line joins the one above.
        if (!c.hasSelection() && caret >= 5 && text.mid(caret - 5, 5) == QStringLiteral("\n... ")) {
            // The line break counts as one character, so five go at once: with "a", the break and
            // "... " in the text, the caret moves from 6 back to 1.
            c.setPosition(caret - 5);
            c.setPosition(caret, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            return true;
        }
        return false;
    }
    if (press && isEnter(k)) {
        if (popup_ && (popup_->isVisible() || popup_->chosen())) return InsertChosenEntry();
        RunBlock();
        return true;
    }
    if (!press && IsEditAllowed(false)) {
        if (k == Qt::Key_Period) {
            ShowCompletionPopup();
            console_->setFocus();
        } else if (!isArrow(k) && !isEnter(k)) {
            ColourWordAtCaret();
        }
        const int caret = console_->textCursor().selectionStart();
        const QString text = console_->toPlainText();
        // A bracket is closed only after a completion, as popup_ then still points to the list,
        // hidden or not. DestroyPopup clears it, so releasing Shift after the bracket does not add
        // a second one.
        if (popup_ && caret > 0 && text.at(caret - 1) == QLatin1Char('(')) {
            DestroyPopup();
            QTextCursor c = console_->textCursor();
            c.insertText(QStringLiteral(")"));
            c.setPosition(caret);
            console_->setTextCursor(c);
            // A cursor moves with the edits around it, so it goes on covering this bracket. In
            // "f(" the new one is put in at 2; after x is typed it is at 3, and a ")" typed there
            // takes the caret to 4.
            QTextCursor paren(console_->document());
            paren.setPosition(caret);
            paren.setPosition(caret + 1, QTextCursor::KeepAnchor);
            autoParens_.push_back(paren);
        }
    }
    return false;
}

// A ")" typed right before one put in for the user steps over it, so the
// call is not closed twice. Each one put in is stepped over once at most:
// with calls nested after completions, the typed ")"s then close them in
// turn and the line reads as typed, a ")" inside a string included.
bool CPythonWindow::StepOverAutoParen()
{
    // One the user deleted or typed over is no longer waiting.
    std::erase_if(autoParens_, [](const QTextCursor& p) { return p.isNull() || p.selectedText() != QLatin1String(")"); });
    QTextCursor c = console_->textCursor();
    if (c.hasSelection()) return false;
    const auto at = std::find_if(autoParens_.begin(), autoParens_.end(),
                                 [&](const QTextCursor& p) { return p.selectionStart() == c.position(); });
    if (at == autoParens_.end()) return false;
    c.setPosition(at->selectionEnd());
    console_->setTextCursor(c);
    autoParens_.erase(at);
    return true;
}

void CPythonWindow::RecallHistory(int step)
{
    if (history_.isEmpty()) return;
    // The position just past the last entry stands for an empty line. With 3 entries RunBlock
    // leaves it at 3; Up gives 2, the newest, and Down goes back to 3. The clamp stops further
    // steps at either end.
    historyAt_ = std::clamp(historyAt_ + step, 0, int(history_.size()));
    const QString entry = historyAt_ < history_.size() ? history_.at(historyAt_) : QString();
    QTextCursor c = console_->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat prompt;
    prompt.setForeground(windowsColour(kPromptColour));
    c.insertText(QLatin1String(console::kPrompt), prompt);
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    // A block of several lines comes back with its continuation prompts.
    QString shown = entry;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\n... "));
    c.insertText(shown, plain);
    console_->setTextCursor(c);
}

void CPythonWindow::RunBlock()
{
    PythonBridge& bridge = PythonBridge::instance();
    const QString block = console::CollectBlock(console_->toPlainText());
    autoParens_.clear();
    if (!block.trimmed().isEmpty()) {
        // Running a block again moves it to the newest place instead of listing it twice.
        history_.removeAll(block);
        history_ << block;
    }
    historyAt_ = int(history_.size());
    std::map<std::string, QString> values;
    const QString resolved = console::ResolveLayerReferences(block, layerRefs_, values);
    console::BlockRun wrapped = console::WrapBlock(resolved);
    // Only an expression can take the result name: a statement with a call
    // (raise, assert, del, if ...) would become a syntax error, so it runs as typed.
    if (wrapped.temporary && !bridge.compiles(wrapped.code))
        wrapped = console::BlockRun{resolved, QString(), false, wrapped.hasCall};
    const console::CapturedRun run = bridge.run(wrapped.code, values);
    const QString output = run.output.trimmed();
    AppendConsoleText(QStringLiteral("\n"), 0);
    if (!output.isEmpty()) AppendConsoleText(output + QLatin1Char('\n'), kOutputColour);
    else if (!run.errors.isEmpty()) AppendConsoleText(run.errors, kErrorColour);
    if (run.errors.isEmpty() && wrapped.hasCall) {
        const QStringList outputs = bridge.resultOutputs(wrapped.resultName);
        if (!outputs.isEmpty() && bridge.addOutputsToMap()) AddOutputsToMap(outputs);
        // Deleted only after resultOutputs has read it; left in place, the temporary name would
        // stay behind in the interpreter.
        if (wrapped.temporary) bridge.deleteName(wrapped.resultName);
    }
    AppendConsoleText(QLatin1String(console::kPrompt), kPromptColour);
    console_->setFocus();
    console_->moveCursor(QTextCursor::End);
}

QString CPythonWindow::GetWordAfterDot() const
{
    const QString text = console_->toPlainText();
    // Walks back over name characters: in "kvpy.ap" it stops at the dot and gives "ap". With no
    // dot in front, as in "kvpy", the result is empty and SelectByPrefix leaves the selection
    // alone.
    int start = console_->textCursor().selectionStart();
    while (start > 0 && isNameChar(text.at(start - 1))) --start;
    if (start == 0 || text.at(start - 1) != QLatin1Char('.')) return {};
    return text.mid(start, console_->textCursor().selectionStart() - start).trimmed();
}

QStringList CPythonWindow::BuildMemberList()
{
    const QString text = console_->toPlainText();
    const int caret = console_->textCursor().selectionStart();
    // The dotted name in front of the dot just typed.
    int end = caret;
    if (end > 0 && text.at(end - 1) == QLatin1Char('.')) --end;
    // Dots belong to the name here, unlike in GetWordAfterDot: with "x = kvpy.app." typed, the
    // last dot is dropped and the walk stops at the blank, giving "kvpy.app".
    int start = end;
    while (start > 0 && (isNameChar(text.at(start - 1)) || text.at(start - 1) == QLatin1Char('.'))) --start;
    const QString word = text.mid(start, end - start).trimmed();
    QStringList entries;
    if (word.isEmpty()) return entries;
    for (const QString& name : PythonBridge::instance().namesOf(word))
        if (!name.startsWith(QLatin1Char('_'))) entries << name;
    if (word.compare(QLatin1String(console::kProductWord), Qt::CaseInsensitive) == 0) {
        // The references are rebuilt for each such list, so layers no longer in the map do not
        // linger; other words leave them as they are, for RunBlock to use.
        layerRefs_.clear();
        CKestrava3View* view = frame_ ? frame_->mapViewWnd() : nullptr;
        kv::com::ComPtr<IMap> map = view ? view->GetActiveMap() : kv::com::ComPtr<IMap>();
        LayerArray layers;
        if (auto group = map.query<ILayerGroup>()) CollectLayers(group.get(), layers, true, true, true);
        for (const auto& layer : layers) {
            // Keyed by the name the map contents show.
            const QString key = console::LayerKey(QString::fromStdString(layer->title()));
            std::string source;
            GetLayerDataSource(layer.get(), source);
            if (!layerRefs_.contains(key)) layerRefs_.insert(key, QString::fromStdString(source));
            entries << key;
        }
    }
    return entries;
}

void CPythonWindow::ShowCompletionPopup()
{
    const QStringList entries = BuildMemberList();
    if (entries.isEmpty()) {
        if (popup_) popup_->hide();
        return;
    }
    const QRect caret = console_->cursorRect();
    const QPoint below = console_->viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 7));
    // The list is created once and reused until DestroyPopup. ShowItems has to run before the test
    // below, since it sets the height the test depends on.
    if (!popup_) popup_ = new CHintDialog(this);
    popup_->ShowItems(below.x(), below.y(), entries);
    // Near the bottom of the main window the list opens above the caret line.
    QWidget* top = window();
    const int bottom = top->mapToGlobal(QPoint(0, top->height())).y();
    if (popup_->geometry().bottom() > bottom) {
        const QPoint above = console_->viewport()->mapToGlobal(QPoint(caret.left(), caret.top()));
        // A list 168 pixels high over a caret line whose top is at 880 is moved to 712, so its
        // lower edge meets that line.
        popup_->move(above.x(), above.y() - popup_->height());
    }
    popup_->show();
    popup_->raise();
}

void CPythonWindow::ColourWordAtCaret()
{
    const QString text = console_->toPlainText();
    const int caret = console_->textCursor().selectionStart();
    // Only the input after the last prompt is coloured.
    const int inputStart = int(text.lastIndexOf(QLatin1String(console::kPrompt))) + 4;
    // Without this limit the skip over signs below could go past the line break and colour a word
    // on the line above.
    const int lineStart = std::max(inputStart, int(text.lastIndexOf(QLatin1Char('\n'), caret - 1)) + 1);
    int a = caret;
    while (a > lineStart && isNameChar(text.at(a - 1))) --a;
    int b = caret;
    while (b < text.size() && isNameChar(text.at(b))) ++b;
    // The word just ended by a blank or a sign is the one before the caret.
    if (a == b) {
        // With "print(" typed, the caret at 6 touches no name character; the end moves back to 5
        // and the start to 0, so "print" is coloured once its bracket is typed.
        b = a;
        while (b > lineStart && !isNameChar(text.at(b - 1))) --b;
        a = b;
        while (a > lineStart && isNameChar(text.at(a - 1))) --a;
    }
    if (a >= b) return;
    const QString word = text.mid(a, b - a);
    // Black is applied as well, so a word that stops being a keyword as it is typed on, such as
    // "in" growing into "index", loses its colour.
    unsigned colour = 0;
    if (keywords_.contains(word)) colour = kKeywordColour;
    else if (builtins_.contains(word)) colour = kBuiltinColour;
    QTextCursor c(console_->document());
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(windowsColour(colour));
    c.mergeCharFormat(format);
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    // Without this the next characters typed could take on the colour of the word before them.
    console_->setCurrentCharFormat(plain);
}
