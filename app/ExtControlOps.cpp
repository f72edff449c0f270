/*
 * Lets an extension read and change the combo box or edit box of its toolbar, by direct interface
 * calls or by name from a script. A call arrives at an op method, which checks the weakly held
 * widget, converts between UTF-8 strings and QString, and acts on the widget. In the combo op,
 * setText, select and clear also hand the new text to the button by way of SyncButtonText. Once
 * unbindWindow has run or Qt has destroyed the widget, the methods take their null branch. The two
 * dispatch tables route script names to these same methods.
 */
#include "app/ExtControlOps.h"

#include <QComboBox>
#include <QLineEdit>
#include <utility>


namespace {

// Reads the bytes as UTF-8; toStdString on the way back writes UTF-8 too.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The system's prefix search of a combo box: case-insensitive, from the item
// after the start (from the first for -1), going round once.
int prefixSearch(const QComboBox& box, int32_t start, const QString& text)
{
    const int n = box.count();
    if (n == 0) return -1;
    // A start at or past the end counts as no start. With 5 items, start 1 tries 2, 3, 4, 0, 1, so
    // the start item itself comes last and can still match; start 4 gives first = 5, which the
    // modulo turns into 0.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (box.itemText(i).startsWith(text, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

}  // namespace

namespace kv::app {

// The handle is the widget's address, not a native window id, and is 0 for a null widget.
uintptr_t WindowHandleOf(const QWidget* window) { return reinterpret_cast<uintptr_t>(window); }

void EnableWindowOf(QWidget* window, bool enable)
{
    if (window) window->setEnabled(enable);
}

}  // namespace kv::app

CKvComboBoxOp::CKvComboBoxOp(QComboBox* combo, std::function<void(const QString&)> showText)
    : combo_(combo), showText_(std::move(showText))
{
}

void CKvComboBoxOp::unbindWindow()
{
    // The callback goes too, because the extension may hold this object longer than the button
    // whose text the callback sets.
    combo_ = nullptr;
    showText_ = nullptr;
}

uintptr_t CKvComboBoxOp::hWnd() { return kv::app::WindowHandleOf(combo_); }

void CKvComboBoxOp::enable(bool enable) { kv::app::EnableWindowOf(combo_, enable); }

std::string CKvComboBoxOp::text() { return combo_ ? combo_->currentText().toStdString() : std::string(); }

void CKvComboBoxOp::setText(const std::string& text)
{
    if (!combo_) return;
    // An editable box takes the text as if typed and keeps its current index; a list-only box
    // selects the item with exactly this text and stays as it is when there is none.
    if (combo_->isEditable())
        combo_->setEditText(qs(text));
    else
        combo_->setCurrentText(qs(text));
    SyncButtonText();
}

int32_t CKvComboBoxOp::count() { return combo_ ? combo_->count() : 0; }

std::string CKvComboBoxOp::itemText(int32_t index)
{
    return combo_ && index >= 0 && index < combo_->count() ? combo_->itemText(index).toStdString() : std::string();
}

int32_t CKvComboBoxOp::selection() { return combo_ ? combo_->currentIndex() : -1; }

int32_t CKvComboBoxOp::select(int32_t index)
{
    if (!combo_) return -1;
    // Selecting the current item again ends here without touching box or button; -1 with nothing
    // selected comes back as -1.
    if (index == combo_->currentIndex()) return index;
    int32_t result = -1;
    if (index >= 0 && index < combo_->count()) {
        // Qt sends activated for a user's choice and not for this call, so the combo button does
        // not report it back through onSelChange.
        combo_->setCurrentIndex(index);
        result = index;
    } else {
        // An index outside the list clears the selection and reports failure.
        combo_->setCurrentIndex(-1);
    }
    SyncButtonText();
    return result;
}

namespace {

// Items added to a box select nothing and leave the typed text alone.
template <class Fn>
void keepSelection(QComboBox& box, Fn&& change)
{
    // Qt selects the first item by itself when one goes into an empty box. With "ab" typed there,
    // adding an item would move the index from -1 to 0 and replace the typed text, so both are
    // noted before the change.
    const int current = box.currentIndex();
    const QString typed = box.currentText();
    change();
    // A box that had a selection needs no repair, since Qt moves the current index along with its
    // item: 2 becomes 3 after an insert at 0.
    if (current == -1 && box.currentIndex() != -1) {
        box.setCurrentIndex(-1);
        if (box.isEditable()) box.setEditText(typed);
    }
}

}  // namespace

int32_t CKvComboBoxOp::add(const std::string& text)
{
    if (!combo_) return -1;
    keepSelection(*combo_, [&] { combo_->addItem(qs(text)); });
    return combo_->count() - 1;
}

void CKvComboBoxOp::remove(int32_t index)
{
    if (combo_ && index >= 0 && index < combo_->count()) combo_->removeItem(index);
}

int32_t CKvComboBoxOp::insert(int32_t index, const std::string& text)
{
    if (!combo_) return -1;
    // With 3 items, -1 becomes 3 and appends, 3 appends too, and 4 is refused with -1.
    if (index < 0) index = combo_->count();
    if (index > combo_->count()) return -1;
    keepSelection(*combo_, [&] { combo_->insertItem(index, qs(text)); });
    return index;
}

void CKvComboBoxOp::clear()
{
    if (!combo_) return;
    combo_->clear();
    // Typed text is no item of the list and has its own call. The sync comes last so that the
    // button receives the emptied text.
    if (combo_->isEditable()) combo_->clearEditText();
    SyncButtonText();
}

intptr_t CKvComboBoxOp::itemData(int32_t index)
{
    // An item that never had data also gives 0, so a caller cannot tell it from a bad index.
    if (!combo_ || index < 0 || index >= combo_->count()) return 0;
    return intptr_t(combo_->itemData(index).toLongLong());
}

void CKvComboBoxOp::setItemData(int32_t index, intptr_t value)
{
    if (combo_ && index >= 0 && index < combo_->count()) combo_->setItemData(index, qlonglong(value));
}

int32_t CKvComboBoxOp::find(int32_t startIndex, const std::string& text)
{
    return combo_ ? prefixSearch(*combo_, startIndex, qs(text)) : -1;
}

int32_t CKvComboBoxOp::selectText(int32_t startIndex, const std::string& text)
{
    if (!combo_) return -1;
    const int i = prefixSearch(*combo_, startIndex, qs(text));
    // Without a match the selection stays as it was, whereas select() clears it for a bad index.
    if (i >= 0) combo_->setCurrentIndex(i);
    return i;
}

void CKvComboBoxOp::SyncButtonText()
{
    if (!combo_) return;
    // Calling an empty std::function throws, so the callback is tested first; unbindWindow leaves
    // it empty.
    if (showText_) showText_(combo_->currentText());
    combo_->update();
}

CKvEditBoxOp::CKvEditBoxOp(QLineEdit* edit) : edit_(edit) {}

void CKvEditBoxOp::unbindWindow() { edit_ = nullptr; }

uintptr_t CKvEditBoxOp::hWnd() { return kv::app::WindowHandleOf(edit_); }

void CKvEditBoxOp::enable(bool enable) { kv::app::EnableWindowOf(edit_, enable); }

std::string CKvEditBoxOp::text() { return edit_ ? edit_->text().toStdString() : std::string(); }

void CKvEditBoxOp::setText(const std::string& text)
{
    // A changed text makes Qt emit textChanged, which updates the label in label mode and
    // otherwise calls the bound command's onTextUpdated.
    if (edit_) edit_->setText(qs(text));
}

int32_t CKvEditBoxOp::textLimit() { return edit_ ? edit_->maxLength() : 0; }

// Negative limits count as 0, so textLimit reads 32767 after either. Qt cuts text that is already
// longer than the new limit.
void CKvEditBoxOp::setTextLimit(int32_t limit)
{
    // A limit of 0 is the largest the field takes.
    if (edit_) edit_->setMaxLength(limit > 0 ? limit : 32767);
}

bool CKvEditBoxOp::setReadOnly(bool readOnly)
{
    // False means that the box is gone; true does not say that the state changed.
    if (!edit_) return false;
    edit_->setReadOnly(readOnly);
    return true;
}

// Scripts reach the same operations by name.
const kv::com::DispatchTable<CKvComboBoxOp>& CKvComboBoxOp::dispatchTable()
{
    using kv::com::DispatchArgs;
    using kv::com::Variant;
    using Op = CKvComboBoxOp;
    // Built once on first use and shared by all objects, which is why the handlers get the object
    // as an argument and capture nothing. A row holds name, id, kind of call, argument types and
    // handler; a[0] and a[1] follow the order of the types. Text appears twice under id 3, told
    // apart by get and put. Script name and method can differ: Delete calls remove().
    static const kv::com::DispatchTable<Op> table{
        {"hWnd", 1, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant((unsigned long long)o.hWnd()); }},
        {"Enable", 2, DISPATCH_METHOD, {VT_BOOL}, [](Op& o, DispatchArgs& a) { o.enable(a[0].toBool()); return Variant(); }},
        {"Text", 3, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant(o.text()); }},
        {"Text", 3, DISPATCH_PROPERTYPUT, {VT_BSTR}, [](Op& o, DispatchArgs& a) { o.setText(a[0].toString()); return Variant(); }},
        {"Count", 4, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant(int(o.count())); }},
        {"ItemText", 5, DISPATCH_METHOD, {VT_I4}, [](Op& o, DispatchArgs& a) { return Variant(o.itemText(a[0].toInt32())); }},
        {"Selection", 6, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant(int(o.selection())); }},
        {"Select", 7, DISPATCH_METHOD, {VT_I4}, [](Op& o, DispatchArgs& a) { return Variant(int(o.select(a[0].toInt32()))); }},
        {"Add", 8, DISPATCH_METHOD, {VT_BSTR}, [](Op& o, DispatchArgs& a) { return Variant(int(o.add(a[0].toString()))); }},
        {"Delete", 9, DISPATCH_METHOD, {VT_I4}, [](Op& o, DispatchArgs& a) { o.remove(a[0].toInt32()); return Variant(); }},
        {"Insert", 10, DISPATCH_METHOD, {VT_I4, VT_BSTR},
         [](Op& o, DispatchArgs& a) { return Variant(int(o.insert(a[0].toInt32(), a[1].toString()))); }},
        {"Clear", 11, DISPATCH_METHOD, {}, [](Op& o, DispatchArgs&) { o.clear(); return Variant(); }},
        {"ItemData", 12, DISPATCH_METHOD, {VT_I4},
         [](Op& o, DispatchArgs& a) { return Variant((long long)o.itemData(a[0].toInt32())); }},
        {"SetItemData", 13, DISPATCH_METHOD, {VT_I4, VT_I8},
         [](Op& o, DispatchArgs& a) { o.setItemData(a[0].toInt32(), intptr_t(a[1].toInt64())); return Variant(); }},
        {"Find", 14, DISPATCH_METHOD, {VT_I4, VT_BSTR},
         [](Op& o, DispatchArgs& a) { return Variant(int(o.find(a[0].toInt32(), a[1].toString()))); }},
        {"SelectText", 15, DISPATCH_METHOD, {VT_I4, VT_BSTR},
         [](Op& o, DispatchArgs& a) { return Variant(int(o.selectText(a[0].toInt32(), a[1].toString()))); }}};
    return table;
}

const kv::com::DispatchTable<CKvEditBoxOp>& CKvEditBoxOp::dispatchTable()
{
    using kv::com::DispatchArgs;
    using kv::com::Variant;
    using Op = CKvEditBoxOp;
    // Ids start from 1 again in this class: 4 is TextLimit here but Count in the combo table, so
    // an id has a meaning only together with its class.
    static const kv::com::DispatchTable<Op> table{
        {"hWnd", 1, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant((unsigned long long)o.hWnd()); }},
        {"Enable", 2, DISPATCH_METHOD, {VT_BOOL}, [](Op& o, DispatchArgs& a) { o.enable(a[0].toBool()); return Variant(); }},
        {"Text", 3, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant(o.text()); }},
        {"Text", 3, DISPATCH_PROPERTYPUT, {VT_BSTR}, [](Op& o, DispatchArgs& a) { o.setText(a[0].toString()); return Variant(); }},
        {"TextLimit", 4, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant(int(o.textLimit())); }},
        {"TextLimit", 4, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Op& o, DispatchArgs& a) { o.setTextLimit(a[0].toInt32()); return Variant(); }},
        {"SetReadOnly", 5, DISPATCH_METHOD, {VT_BOOL},
         [](Op& o, DispatchArgs& a) { return Variant(o.setReadOnly(a[0].toBool())); }}};
    return table;
}
