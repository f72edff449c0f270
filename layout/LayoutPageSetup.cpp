/*
 * Keeps the one shared page set-up, made on first use.
 */
#include "layout/LayoutPageSetup.h"

namespace kv::layout {

LayoutPageSetup& layoutPageSetup()
{
    static LayoutPageSetup setup;
    return setup;
}

}  // namespace kv::layout
