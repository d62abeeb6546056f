#include "platform/ui/Nib.h"

#include "platform/base/Exception.h"

#include <map>

namespace ui {

namespace {

std::map<std::string, Nib::Loader>& registry()
{
    static std::map<std::string, Nib::Loader> r;
    return r;
}

}  // namespace

void Nib::registerNib(const std::string& name, Loader loader)
{
    registry()[name] = std::move(loader);
}

void Nib::unregisterNib(const std::string& name)
{
    registry().erase(name);
}

bool Nib::isRegistered(const std::string& name)
{
    return registry().count(name) > 0;
}

std::shared_ptr<View> Nib::instantiate(const std::string& name, ViewController* owner)
{
    auto it = registry().find(name);
    if (it == registry().end())
        throw platform::Exception("InternalInconsistency", "Could not load the nib named '" + name + "'");
    auto loader = it->second;
    return loader(owner);
}

}  // namespace ui
