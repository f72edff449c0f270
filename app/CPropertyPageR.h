#pragma once
// Base of the program's option pages: the caption is the string with the
// template's id when there is one; translated when first shown.
#include "platform/framework/PropertySheet.h"

class CPropertyPageR : public kv::framework::PropertyPage {
    Q_OBJECT
public:
    explicit CPropertyPageR(int templateId, const QString& templateCaption = {}, QWidget* parent = nullptr);

    bool OnInitDialog() override;
};
