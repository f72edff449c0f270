#pragma once
// Builds a where clause for a layer: its fields, the operators, the distinct
// values of a field (a bounded number), and a check of the clause through the
// engine's parser against the layer's fields.
#include <QString>
#include <QStringList>

#include "app/CKvDialog.h"
#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

class QueryBuilderDialog : public CKvDialog {
    Q_OBJECT
public:
    // At most this many distinct values are listed.
    static constexpr int kMaxUniqueValues = 500;

    QueryBuilderDialog(IFeatureClass* featureClass, const QString& clause, QWidget* parent = nullptr);

    // The clause on OK.
    QString clause;

    // A value written as a literal of the clause: text in single quotes with
    // every quote doubled, numbers in the C locale, NULL as NULL.
    static QString Literal(const kv::engine::FieldValue& value);
    // Why the clause cannot be used on the class (empty: it can); when it can
    // and matched is given, the number of features it matches.
    static QString Problem(IFeatureClass* featureClass, const QString& clause, int* matched = nullptr);
    // The distinct values of a field in ascending order, at most `limit`;
    // complete is false when there were more.
    static std::vector<kv::engine::FieldValue> UniqueValues(IFeatureClass* featureClass, const QString& field,
                                                            int limit, bool* complete = nullptr);

    // Puts text into the clause at the cursor, with spaces around it.
    void Insert(const QString& text);

protected:
    bool OnOK() override;

private:
    void getUniqueValues();
    void verify();

    kv::com::ComPtr<IFeatureClass> class_;
    QListWidget* fields_;
    QListWidget* values_;
    QLabel* valuesNote_;
    QPlainTextEdit* text_;
};
