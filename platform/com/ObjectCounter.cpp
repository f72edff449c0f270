/*
 * Holds the one live-object count that Module::lockCount adds to its locks.
 */
#include "platform/com/ComObject.h"

namespace kv::com {

std::atomic<long>& ObjectCounter::live()
{
    static std::atomic<long> count{0};
    return count;
}

}  // namespace kv::com
