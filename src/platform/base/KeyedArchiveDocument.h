#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// The JSON text of a keyed archive, parsed into a compact read-only tree for
// KeyedUnarchiver. Parsing is strict JSON (UTF-8 checked, no trailing text),
// bounded in nesting and never throws but for memory; anything else yields no
// document.
//
// Every value sits in one table in the order it was written, a container right
// before its contents, so that parsing writes each value once. Strings without
// escapes point into the parsed bytes: the document must not outlive them.
class KeyedArchiveDocument {
public:
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Double, String, Array, Object };

    struct Value {
        Kind kind = Kind::Null;
        // Boolean: the value. Object: its keys are known to be distinct.
        bool boolean = false;
        // A short hash of the key of the member holding this value, so that
        // looking a key up rarely compares whole keys.
        std::uint8_t keyTag = 0;
        // The length of a string, the number of members of an object or array.
        std::uint32_t count = 0;
        // Object and Array: the table index of the first member and of the first
        // value after the whole container.
        struct Range {
            std::uint32_t first;
            std::uint32_t end;
        };
        union {
            std::int64_t integer;  // Integer: written with a minus sign
            std::uint64_t unsignedInteger;
            double number;
            const char* text;
            Range contents;
        };

        Value()
            : integer(0)
        {
        }
        bool isContainer() const { return kind == Kind::Object || kind == Kind::Array; }
        bool isNumber() const { return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Double; }
        double asDouble() const;
        std::string_view string() const { return { text, count }; }
    };

    // An array element has an empty key.
    struct Member {
        std::string_view key;
        Value value;
    };

    // The members of one container, in order, stepping over their contents.
    class Members {
    public:
        class Iterator {
        public:
            Iterator(const Member* table, std::uint32_t index)
                : table_(table)
                , index_(index)
            {
            }
            const Member& operator*() const { return table_[index_]; }
            Iterator& operator++()
            {
                const Value& value = table_[index_].value;
                index_ = value.isContainer() ? value.contents.end : index_ + 1;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return index_ != other.index_; }

        private:
            const Member* table_;
            std::uint32_t index_;
        };

        Members(const Member* table, const Value& container)
            : table_(table)
            , first_(container.isContainer() ? container.contents.first : 0)
            , end_(container.isContainer() ? container.contents.end : 0)
        {
        }
        Iterator begin() const { return { table_, first_ }; }
        Iterator end() const { return { table_, end_ }; }

    private:
        const Member* table_;
        std::uint32_t first_;
        std::uint32_t end_;
    };

    static std::optional<KeyedArchiveDocument> parse(std::span<const std::uint8_t> bytes, int maxNesting);

    const Value& root() const { return table_[0].value; }
    Members members(const Value& container) const { return { table_.data(), container }; }
    // The value of the last member named key (a later duplicate wins), or nullptr.
    const Value* find(const Value& object, std::string_view key) const;
    // The same, quicker when keys are looked up in the order they were written:
    // the search starts at cursor (a table index) and leaves it after the match.
    const Value* find(const Value& object, std::string_view key, std::uint32_t& cursor) const;

    // The length of the well-formed UTF-8 sequence that starts at p (1 for
    // ASCII), or 0 when it is cut short, overlong, a surrogate or out of range.
    static std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end);
    // How many bytes from p can stand in a JSON string as they are: up to the
    // first quote, backslash, control character or byte of multi-byte UTF-8.
    static std::size_t plainStringLength(const unsigned char* p, const unsigned char* end);

private:
    class Parser;

    static std::uint8_t keyTag(std::string_view key)
    {
        return key.empty() ? 0 : std::uint8_t(key.size() * 31 + std::uint8_t(key.front()) * 7 + std::uint8_t(key.back()));
    }

    // The root first.
    std::vector<Member> table_;
    // Strings that held escapes, decoded; never larger than the parsed bytes.
    std::unique_ptr<char[]> unescaped_;
};

}  // namespace platform
