#include "platform/ui/ProcessInfo.h"

#include <tuple>

namespace ui {

ProcessInfo& ProcessInfo::processInfo()
{
    static ProcessInfo info;
    return info;
}

bool ProcessInfo::isOperatingSystemAtLeastVersion(OperatingSystemVersion v) const
{
    return std::tie(version_.majorVersion, version_.minorVersion, version_.patchVersion)
        >= std::tie(v.majorVersion, v.minorVersion, v.patchVersion);
}

}  // namespace ui
