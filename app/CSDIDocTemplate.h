#pragma once
// The program's document template: where its view sits (splitter group, row,
// column; group -1 stands alone) and the view made for it in the frame.
#include <QPointer>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/View.h"

class CSDIDocTemplate : public kv::framework::SingleDocTemplate {
public:
    CSDIDocTemplate(int resourceId, QString docStrings, const QMetaObject* viewClass, ViewFactory factory,
                    int group, int row, int column)
        : SingleDocTemplate(resourceId, std::move(docStrings), viewClass, std::move(factory)),
          group(group), row(row), column(column)
    {
    }

    int group;
    int row;
    int column;
    QPointer<kv::framework::View> view;
};
