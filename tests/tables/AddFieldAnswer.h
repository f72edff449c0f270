#pragma once
// Answers the next Add Field dialog as a user fills it: name, alias, type.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

inline void answerAddField(const QString& name, const QString& alias, int type)
{
    kv::framework::UiSeam::setDialogResponder([=](QDialog& d) {
        kv::framework::findControlAs<QLineEdit>(&d, 1013)->setText(name);
        kv::framework::findControlAs<QLineEdit>(&d, 1014)->setText(alias);
        kv::framework::findControlAs<QComboBox>(&d, 1020)->setCurrentIndex(type);
        return int(kv::framework::IDOK);
    });
}
