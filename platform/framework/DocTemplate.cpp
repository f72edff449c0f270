/*
 * Splits the newline-separated document strings once, serves them by position, and makes views
 * through the factory it was given.
 */
#include "platform/framework/DocTemplate.h"

#include "platform/framework/View.h"

namespace kv::framework {

SingleDocTemplate::SingleDocTemplate(int resourceId, QString docStrings, const QMetaObject* viewClass,
                                     ViewFactory factory)
    : resourceId_(resourceId), docStrings_(docStrings.split(QLatin1Char('\n'))), viewClass_(viewClass),
      factory_(std::move(factory))
{
}

QString SingleDocTemplate::GetDocString(DocStringIndex index) const
{
    // Trailing strings may be left out: with two strings, index 2 gives an empty one.
    return index < docStrings_.size() ? docStrings_[index] : QString();
}

View* SingleDocTemplate::createView(QWidget* parent) const
{
    return factory_ ? factory_(parent) : nullptr;
}

}  // namespace kv::framework
