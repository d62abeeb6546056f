#include "services/telemetry/CrashReporter.h"

namespace services::telemetry {

CrashReporter& CrashReporter::shared()
{
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::startWithKits(std::vector<std::string> kits)
{
    if (started_)
        return;
    started_ = true;
    kits_ = std::move(kits);
}

}  // namespace services::telemetry
