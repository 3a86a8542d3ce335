/*
 * Counts requests in one atomic number shared by the whole process.
 */
#include "app/ui/kit/Haptics.h"

#include <atomic>

namespace {
std::atomic<int> performed {0};
}

namespace Haptics {

void perform()
{
    ++performed;
}

int performedCount()
{
    return performed;
}

void resetCount()
{
    performed = 0;
}

} // namespace Haptics
