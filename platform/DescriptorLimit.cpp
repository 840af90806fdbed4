#include "platform/DescriptorLimit.h"

#include <limits>
#include <sys/resource.h>

long long AfxRaiseDescriptorLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::numeric_limits<long long>::max();  // unknown: nothing to tell the user
    if (limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // Where the system refuses (a sandbox, a hard limit above the kernel's own ceiling), the
        // soft limit in force stays, and the caller judges that one.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(std::numeric_limits<long long>::max()))
        return std::numeric_limits<long long>::max();
    return static_cast<long long>(limit.rlim_cur);
}
