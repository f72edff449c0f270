/*
 * Gives each caller the same FramePanes object, made on first use.
 */
#include "app/FramePanes.h"

FramePanes& framePanes()
{
    static FramePanes panes;
    return panes;
}
