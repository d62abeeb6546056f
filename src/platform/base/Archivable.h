#pragma once

#include <string>

namespace platform {

class KeyedArchiver;

// An object that can be written into a keyed archive. Its class name is stored
// with it, and the unarchiver finds the decoder registered under that name
// (KeyedUnarchiver::registerClass).
class Archivable {
public:
    virtual ~Archivable() = default;

    virtual std::string className() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

}  // namespace platform
