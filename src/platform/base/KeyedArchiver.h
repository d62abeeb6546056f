#pragma once

#include "platform/base/Archivable.h"
#include "platform/base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Writes objects into a keyed archive: a self-describing JSON document, written
// as text straight away while the objects encode themselves.
//
//   { "$archiver": "OrvantaKeyedArchive", "$version": 1, "$root": <value> }
//
// An object is { "$class": name, key: value, ... }; a key of the object's own
// that begins with "$" is written with one more "$" in front, so it can never be
// taken for "$class". Strings, booleans, 64-bit integers, doubles and arrays are
// plain JSON values (a double always carries a decimal point or an exponent, so
// it reads back as a double); a date is { "$date": seconds since 1970 }, data is
// { "$data": base64 }, a double that is not finite is
// { "$double": "nan" | "inf" | "-inf" }. An absent value has no key. A string
// value that is not valid UTF-8 (a file name can be any bytes) is
// { "$bytes": base64 }, so that it reads back byte for byte.
class KeyedArchiver {
public:
    static std::vector<std::uint8_t> archivedDataWithRootObject(const Archivable& root);
    static std::vector<std::uint8_t> archivedDataWithRootArray(const std::vector<std::shared_ptr<Archivable>>& roots);

    void encodeString(const std::string& key, const std::string& value);
    // Nothing is stored for an absent string.
    void encodeString(const std::string& key, const std::optional<std::string>& value);
    void encodeBool(const std::string& key, bool value);
    void encodeInt64(const std::string& key, std::int64_t value);
    void encodeDouble(const std::string& key, double value);
    void encodeDate(const std::string& key, const Date& value);
    // Nothing is stored for an absent date.
    void encodeDate(const std::string& key, const std::optional<Date>& value);
    void encodeData(const std::string& key, const std::vector<std::uint8_t>& value);
    // Nothing is stored for a null object.
    void encodeObject(const std::string& key, const Archivable* object);
    void encodeObject(const std::string& key, const std::shared_ptr<Archivable>& object) { encodeObject(key, object.get()); }
    void encodeObjects(const std::string& key, const std::vector<std::shared_ptr<Archivable>>& objects);
    void encodeStrings(const std::string& key, const std::vector<std::string>& values);

    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;
    ~KeyedArchiver();

private:
    // The text written so far.
    class Output;

    explicit KeyedArchiver(Output& out);
    static void encodeInto(Output& out, const Archivable& object);
    void writeKey(const std::string& key);

    Output& out_;
};

}  // namespace platform
