#pragma once

#include "platform/base/Archivable.h"
#include "platform/base/Date.h"
#include "platform/base/KeyedArchiveDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reads a keyed archive written by KeyedArchiver. It never throws and never
// crashes on damaged or hostile bytes: whatever cannot be read decodes to
// nothing.
//
// An object is made by the decoder registered for its class name; a decoder
// returns nullptr when the values do not make a valid object. An object whose
// class is not registered, whose decoder returns nullptr, or that asked for a
// value of the wrong type (a string where a boolean was stored, say) decodes to
// nullptr.
class KeyedUnarchiver {
public:
    using Decoder = std::function<std::shared_ptr<Archivable>(KeyedUnarchiver&)>;

    // Process-wide registry from class name to decoder. Registering a name again
    // replaces its decoder.
    static void registerClass(const std::string& className, Decoder decoder);
    static void unregisterClass(const std::string& className);

    // Nothing when the bytes are no archive or the root is no decodable object.
    static std::shared_ptr<Archivable> unarchiveRootObject(const std::vector<std::uint8_t>& data);
    // Nothing when the bytes are no archive or the root is no array. Elements that
    // do not decode are left out; the others keep their order.
    static std::optional<std::vector<std::shared_ptr<Archivable>>> unarchiveRootArray(
        const std::vector<std::uint8_t>& data);

    bool containsValueForKey(const std::string& key) const;
    // Absent and wrong-typed values read as nothing, false or 0; a wrong type also
    // makes the object being decoded fail.
    std::optional<std::string> decodeString(const std::string& key);
    bool decodeBool(const std::string& key);
    std::int64_t decodeInt64(const std::string& key);
    double decodeDouble(const std::string& key);
    std::optional<Date> decodeDate(const std::string& key);
    std::optional<std::vector<std::uint8_t>> decodeData(const std::string& key);
    // Nothing when absent, of an unregistered class, or not decodable. A damaged
    // nested object does not fail the object that holds it; the holder's decoder
    // decides what a missing object means.
    std::shared_ptr<Archivable> decodeObject(const std::string& key);
    template <typename T>
    std::shared_ptr<T> decodeObjectOfClass(const std::string& key)
    {
        return std::dynamic_pointer_cast<T>(decodeObject(key));
    }
    // Elements that do not decode are left out.
    std::optional<std::vector<std::shared_ptr<Archivable>>> decodeObjects(const std::string& key);
    std::optional<std::vector<std::string>> decodeStrings(const std::string& key);

    // Marks the object being decoded as failed.
    void failDecoding() { failed_ = true; }
    bool hasFailed() const { return failed_; }

    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

private:
    using Value = KeyedArchiveDocument::Value;
    using Objects = std::vector<std::shared_ptr<Archivable>>;
    // The archive being read and the decoders looked up for it so far.
    struct Session;

    KeyedUnarchiver(Session& session, const Value& values, int depth);
    const Value* find(const std::string& key) const;
    static std::shared_ptr<Archivable> decodeValue(Session& session, const Value& value, int depth);
    static std::optional<Objects> decodeArray(Session& session, const Value& value, int depth);

    Session& session_;
    const Value& values_;
    // Where the next key is looked for first; decoders mostly ask in written order.
    mutable std::uint32_t cursor_ = 0;
    int depth_;
    bool failed_ = false;
};

}  // namespace platform
