#pragma once
// A tool of the map view that acts on a left click: the view's Select
// Graphics and Label tools, each given what a click does.
#include <QCursor>
#include <functional>

#include "engine/control/NavigationTools.h"

class ViewClickTool : public kv::engine::NavigationCommand {
public:
    using Click = std::function<void(int32_t x, int32_t y, int32_t shift)>;
    ViewClickTool(std::string caption, std::string tooltip, QCursor cursor, Click click)
        : NavigationCommand(std::move(caption), std::move(tooltip)), cursor_(std::move(cursor)), click_(std::move(click))
    {
    }
    QCursor cursor() override { return cursor_; }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override
    {
        if (button == kButtonLeft && click_) click_(x, y, shift);
    }

private:
    QCursor cursor_;
    Click click_;
};
