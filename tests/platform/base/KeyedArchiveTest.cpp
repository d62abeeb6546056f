#include "platform/base/KeyedArchive.h"

#include "platform/base/FileManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using platform::Archivable;
using platform::Date;
using platform::KeyedArchive;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// A place and a record shaped like the file database's entries.
struct Place : Archivable {
    std::string url;
    bool readonly = false;
    bool temporary = false;

    std::string className() const override { return "TestPlace"; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeString("URLKey", url);
        coder.encodeBool("ReadonlyKey", readonly);
        coder.encodeBool("TemporaryKey", temporary);
    }
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver& coder)
    {
        auto place = std::make_shared<Place>();
        auto url = coder.decodeString("URLKey");
        if (!url)
            return nullptr;
        place->url = *url;
        place->readonly = coder.decodeBool("ReadonlyKey");
        place->temporary = coder.decodeBool("TemporaryKey");
        return place;
    }
};

struct Record : Archivable {
    std::shared_ptr<Place> place;
    std::string internalPath;
    bool hasChanges = false;
    std::optional<Date> accessTime;
    std::optional<Date> viewedTime;
    std::optional<std::string> thumbnail;
    std::int64_t count = 0;
    double ratio = 0;
    std::optional<std::vector<std::uint8_t>> data;
    std::vector<std::string> tags;
    std::vector<std::shared_ptr<Archivable>> children;

    std::string className() const override { return "TestRecord"; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeObject("UserPathKey", place);
        coder.encodeString("InternalPathKey", internalPath);
        coder.encodeBool("HasChangesKey", hasChanges);
        coder.encodeDate("AccessTimeKey", accessTime);
        coder.encodeDate("ViewedTimeKey", viewedTime);
        coder.encodeString("ThumbnailKey", thumbnail);
        coder.encodeInt64("CountKey", count);
        coder.encodeDouble("RatioKey", ratio);
        if (data)
            coder.encodeData("DataKey", *data);
        coder.encodeStrings("TagsKey", tags);
        coder.encodeObjects("ChildrenKey", children);
    }
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver& coder)
    {
        auto record = std::make_shared<Record>();
        record->place = coder.decodeObjectOfClass<Place>("UserPathKey");
        record->internalPath = coder.decodeString("InternalPathKey").value_or("");
        record->hasChanges = coder.decodeBool("HasChangesKey");
        record->accessTime = coder.decodeDate("AccessTimeKey");
        record->viewedTime = coder.decodeDate("ViewedTimeKey");
        record->thumbnail = coder.decodeString("ThumbnailKey");
        record->count = coder.decodeInt64("CountKey");
        record->ratio = coder.decodeDouble("RatioKey");
        record->data = coder.decodeData("DataKey");
        record->tags = coder.decodeStrings("TagsKey").value_or(std::vector<std::string> {});
        record->children = coder.decodeObjects("ChildrenKey").value_or(std::vector<std::shared_ptr<Archivable>> {});
        // The check after decoding: a record needs its place and an access time.
        if (!record->place || !record->accessTime)
            return nullptr;
        return record;
    }
};

// Free text under an ordinary key and under keys of the archive's own form.
struct Note : Archivable {
    std::string text;
    std::string dollarText;
    double number = 0;

    std::string className() const override { return "TestNote"; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeString("Text", text);
        coder.encodeString("$class", dollarText);
        coder.encodeDouble("$$Number", number);
    }
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver& coder)
    {
        auto note = std::make_shared<Note>();
        note->text = coder.decodeString("Text").value_or("-");
        note->dollarText = coder.decodeString("$class").value_or("-");
        note->number = coder.decodeDouble("$$Number");
        return note;
    }
};

std::shared_ptr<Record> makeRecord(const std::string& name)
{
    auto record = std::make_shared<Record>();
    record->place = std::make_shared<Place>();
    record->place->url = "file:///home/u/Documents/" + name;
    record->place->readonly = true;
    record->internalPath = name;
    record->accessTime = Date::fromSecondsSince1970(1700000000.25);
    return record;
}

std::vector<std::uint8_t> bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string text(const std::vector<std::uint8_t>& data)
{
    return std::string(data.begin(), data.end());
}

class KeyedArchiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        KeyedUnarchiver::registerClass("TestPlace", &Place::decode);
        KeyedUnarchiver::registerClass("TestRecord", &Record::decode);
        KeyedUnarchiver::registerClass("TestNote", &Note::decode);
    }
    void TearDown() override
    {
        KeyedUnarchiver::unregisterClass("TestPlace");
        KeyedUnarchiver::unregisterClass("TestRecord");
        KeyedUnarchiver::unregisterClass("TestNote");
    }
};

}  // namespace

TEST_F(KeyedArchiveTest, EveryValueTypeRoundTrips)
{
    auto record = makeRecord("a \"quoted\" ü name.docx");
    record->hasChanges = true;
    record->viewedTime = Date::fromSecondsSince1970(-5.5);
    record->thumbnail = "thumb-1.png";
    record->count = std::numeric_limits<std::int64_t>::min();
    record->ratio = 2.0;
    record->data = std::vector<std::uint8_t> { 0, 255, 1, 2, 3 };
    record->tags = { "x", "" };
    auto child = makeRecord("child");
    child->count = std::numeric_limits<std::int64_t>::max();
    child->ratio = -std::numeric_limits<double>::infinity();
    child->data = std::vector<std::uint8_t> {};
    record->children = { child };

    auto decoded = std::dynamic_pointer_cast<Record>(
        KeyedUnarchiver::unarchiveRootObject(KeyedArchiver::archivedDataWithRootObject(*record)));
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->place);
    EXPECT_EQ(decoded->place->url, record->place->url);
    EXPECT_TRUE(decoded->place->readonly);
    EXPECT_FALSE(decoded->place->temporary);
    EXPECT_EQ(decoded->internalPath, record->internalPath);
    EXPECT_TRUE(decoded->hasChanges);
    EXPECT_EQ(decoded->accessTime, record->accessTime);
    EXPECT_EQ(decoded->viewedTime, record->viewedTime);
    EXPECT_EQ(decoded->thumbnail, "thumb-1.png");
    EXPECT_EQ(decoded->count, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decoded->ratio, 2.0);
    EXPECT_EQ(decoded->data, record->data);
    EXPECT_EQ(decoded->tags, record->tags);
    ASSERT_EQ(decoded->children.size(), 1u);
    auto decodedChild = std::dynamic_pointer_cast<Record>(decoded->children[0]);
    ASSERT_TRUE(decodedChild);
    EXPECT_EQ(decodedChild->count, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(decodedChild->ratio, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(decodedChild->data, std::vector<std::uint8_t> {});

    // Absent values stay absent.
    auto bare = makeRecord("bare");
    auto decodedBare = std::dynamic_pointer_cast<Record>(
        KeyedUnarchiver::unarchiveRootObject(KeyedArchiver::archivedDataWithRootObject(*bare)));
    ASSERT_TRUE(decodedBare);
    EXPECT_FALSE(decodedBare->viewedTime);
    EXPECT_FALSE(decodedBare->thumbnail);
    EXPECT_FALSE(decodedBare->data);
}

TEST_F(KeyedArchiveTest, TextAndNumbersRoundTripExactly)
{
    const char withControls[] = "control \x01\x1f and NUL \0 inside";
    // Text that is not valid UTF-8 (file names can be any bytes) comes back byte
    // for byte too.
    const std::string texts[] = {
        "",
        "plain ASCII that is longer than sixteen bytes",
        "quote \" backslash \\ slash / tab \t newline \n",
        std::string(withControls, sizeof withControls - 1),
        "ü € 😀 \x7f",
        "cut \xe2\x82 lone \xff surrogate \xed\xa0\x80 end",
        "Bericht f\xfcr M\xe4rz.docx",
        "\xc0\xaf overlong slash",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        Note note;
        note.text = text;
        note.dollarText = text;
        auto decoded = std::dynamic_pointer_cast<Note>(
            KeyedUnarchiver::unarchiveRootObject(KeyedArchiver::archivedDataWithRootObject(note)));
        // A key of the object's own that looks like "$class" neither replaces the
        // class nor is lost.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->text, text);
        EXPECT_EQ(decoded->dollarText, text);
        Record record = *makeRecord(text);
        record.tags = { "ok", text };
        auto decodedRecord = std::dynamic_pointer_cast<Record>(
            KeyedUnarchiver::unarchiveRootObject(KeyedArchiver::archivedDataWithRootObject(record)));
        ASSERT_TRUE(decodedRecord);
        EXPECT_EQ(decodedRecord->internalPath, text);
        EXPECT_EQ(decodedRecord->tags, record.tags);
    }

    // Archives written before byte strings existed hold only plain strings and
    // still read; a damaged byte string fails its object like any wrong value.
    auto read = [](const std::string& text) {
        return std::dynamic_pointer_cast<Note>(KeyedUnarchiver::unarchiveRootObject(bytes(
            R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":{"$class":"TestNote","Text":)" + text + "}}")));
    };
    ASSERT_TRUE(read(R"("Bericht f\uFFFDr.docx")"));
    EXPECT_EQ(read(R"("Bericht f\uFFFDr.docx")")->text, "Bericht f\uFFFDr.docx");
    ASSERT_TRUE(read(R"({"$bytes":"/w=="})"));
    EXPECT_EQ(read(R"({"$bytes":"/w=="})")->text, "\xff");
    EXPECT_FALSE(read(R"({"$bytes":"not base64!"})"));
    EXPECT_FALSE(read(R"({"$bytes":"/w==","other":1})"));

    const double numbers[] = { 0.1, 1.0 / 3, -0.0, 1700000000.25, 123456789.123456789, 9007199254740993.0, 1e22, 1e23,
        -2.5e-8, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 4503599627370497.5 };
    for (double number : numbers) {
        SCOPED_TRACE(number);
        Note note;
        note.number = number;
        auto decoded = std::dynamic_pointer_cast<Note>(
            KeyedUnarchiver::unarchiveRootObject(KeyedArchiver::archivedDataWithRootObject(note)));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->number, number);
        EXPECT_EQ(std::signbit(decoded->number), std::signbit(number));
    }
}

TEST_F(KeyedArchiveTest, RootArrayKeepsOrderAndLeavesOutWhatDoesNotDecode)
{
    auto broken = makeRecord("broken");
    broken->place = nullptr;  // fails the record's own check
    struct Unknown : Archivable {
        std::string className() const override { return "NotRegistered"; }
        void encodeWithCoder(KeyedArchiver&) const override { }
    };
    std::vector<std::shared_ptr<Archivable>> roots {
        makeRecord("one"), std::make_shared<Unknown>(), broken, nullptr, makeRecord("two")
    };
    auto decoded = KeyedUnarchiver::unarchiveRootArray(KeyedArchiver::archivedDataWithRootArray(roots));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<Record>((*decoded)[0])->internalPath, "one");
    EXPECT_EQ(std::dynamic_pointer_cast<Record>((*decoded)[1])->internalPath, "two");

    auto empty = KeyedUnarchiver::unarchiveRootArray(KeyedArchiver::archivedDataWithRootArray({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // A root object is not a root array, and the other way round.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveRootArray(KeyedArchiver::archivedDataWithRootObject(*makeRecord("x"))));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveRootObject(KeyedArchiver::archivedDataWithRootArray(roots)));
}

TEST_F(KeyedArchiveTest, DamagedOrHostileInputDecodesToNothing)
{
    std::string good = text(KeyedArchiver::archivedDataWithRootArray({ makeRecord("good") }));
    // A root array holding one record with the given members.
    auto element = [](const std::string& members) {
        return R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":[{"$class":"TestRecord",)" + members + "}]}";
    };
    const std::string place = R"("UserPathKey":{"$class":"TestPlace","URLKey":"u"})";
    const std::string time = R"("AccessTimeKey":{"$date":1})";

    struct Case {
        std::string name;
        std::string input;
        int elements;  // -1: no array at all
    };
    const Case cases[] = {
        { "empty", "", -1 },
        { "binary garbage", std::string("\x00\xff\x13\x37", 4), -1 },
        { "truncated", good.substr(0, good.size() - 7), -1 },
        { "plain JSON array", "[1,2,3]", -1 },
        { "other archiver", R"({"$archiver":"Other","$version":1,"$root":[]})", -1 },
        { "newer version", R"({"$archiver":"OrvantaKeyedArchive","$version":2,"$root":[]})", -1 },
        { "root not an array", R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":{}})", -1 },
        { "deep nesting", std::string(200000, '[') + std::string(200000, ']'), -1 },
        { "trailing text", good + "x", -1 },
        { "two documents", good + good, -1 },
        { "raw control character in a string", element(place + "," + time + ",\"ThumbnailKey\":\"a\tb\""), -1 },
        { "invalid UTF-8 in a string", element(place + "," + time + ",\"ThumbnailKey\":\"a\xc0\xaf" "b\""), -1 },
        { "unknown escape", element(place + "," + time + R"(,"ThumbnailKey":"a\qb")"), -1 },
        { "lone surrogate escape", element(place + "," + time + R"(,"ThumbnailKey":"\ud800x")"), -1 },
        { "short unicode escape", element(place + "," + time + R"(,"ThumbnailKey":"\u12")"), -1 },
        { "leading zero", element(place + "," + time + R"(,"CountKey":01)"), -1 },
        { "bare minus", element(place + "," + time + R"(,"CountKey":-)"), -1 },
        { "missing comma", element(place + " " + time), -1 },
        { "trailing comma", element(place + "," + time + ","), -1 },
        { "single quotes", R"({'$archiver':'OrvantaKeyedArchive','$version':1,'$root':[]})", -1 },
        { "escapes decoded", element(R"("UserPathKey":{"$class":"Test\u0050lace","URL\u004bey":"\ud83d\ude00 \"\/"},)" + time), 1 },
        { "whitespace between tokens", " \n\t{ \"$archiver\" : \"OrvantaKeyedArchive\" ,\"$version\":1,\"$root\":[ ] }\r\n", 0 },
        { "repeated key, the last wins", element(place + "," + time + R"(,"HasChangesKey":"no","HasChangesKey":true)"), 1 },
        { "intact", good, 1 },
        { "element not an object", R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":[1,"x",null,[]]})", 0 },
        { "unknown class", R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":[{"$class":"Evil"}]})", 0 },
        { "class not a string", R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":[{"$class":7}]})", 0 },
        { "no class", R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":[{"URLKey":"u"}]})", 0 },
        { "valid element", element(place + "," + time), 1 },
        { "string where a bool is", element(place + "," + time + R"(,"HasChangesKey":"yes")"), 0 },
        { "bool where a string is", element(place + "," + time + R"(,"ThumbnailKey":true)"), 0 },
        { "huge integer", element(place + "," + time + R"(,"CountKey":99999999999999999999)"), 0 },
        { "integer above int64", element(place + "," + time + R"(,"CountKey":9223372036854775808)"), 0 },
        { "float where an integer is", element(place + "," + time + R"(,"CountKey":1.5)"), 0 },
        { "huge double", element(place + "," + time + R"(,"RatioKey":1e400)"), -2 },
        { "date as a string", element(place + R"(,"AccessTimeKey":"2024-01-01")"), 0 },
        { "date with extra members", element(place + R"(,"AccessTimeKey":{"$date":1,"x":2})"), 0 },
        { "bad base64", element(place + "," + time + R"(,"DataKey":{"$data":"@@@="})"), 0 },
        { "nested object of the wrong class", element(R"("UserPathKey":{"$class":"TestRecord"},)" + time), 0 },
        { "deep chain of objects", element(time + R"(,"UserPathKey":)" + [] {
              std::string chain = R"({"$class":"TestPlace","URLKey":"u"})";
              for (int i = 0; i < 70; ++i)
                  chain = R"({"$class":"TestRecord","ChildrenKey":[)" + chain + "]}";
              return chain;
          }()), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = KeyedUnarchiver::unarchiveRootArray(bytes(c.input));
        if (c.elements == -2) {
            // Either a parse failure or an element that fails; never a crash.
            EXPECT_TRUE(!decoded || decoded->empty());
            continue;
        }
        ASSERT_EQ(decoded.has_value(), c.elements >= 0);
        if (decoded) {
            EXPECT_EQ(int(decoded->size()), c.elements);
        }
        EXPECT_FALSE(c.elements <= 0 && KeyedUnarchiver::unarchiveRootObject(bytes(c.input)));
    }
}

TEST_F(KeyedArchiveTest, DecoderThatThrowsYieldsNothing)
{
    KeyedUnarchiver::registerClass("TestPlace", [](KeyedUnarchiver&) -> std::shared_ptr<Archivable> {
        throw std::runtime_error("bad");
    });
    auto decoded = KeyedUnarchiver::unarchiveRootArray(KeyedArchiver::archivedDataWithRootArray({ makeRecord("x") }));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->empty());
}

TEST_F(KeyedArchiveTest, FilesAreReplacedWholeEvenWhenTheWriterDies)
{
    orvanta::test::TemporaryFolder folder;
    std::string path = folder.file("dictionary");
    EXPECT_FALSE(KeyedArchive::readRootArray(path));
    ASSERT_TRUE(KeyedArchive::writeRootArray(path, { makeRecord("old") }));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FileManager::defaultManager().setBeforeRenameHookForTesting([](const std::string&) { _exit(42); });
        std::vector<std::shared_ptr<Archivable>> many;
        for (int i = 0; i < 1000; ++i)
            many.push_back(makeRecord("new" + std::to_string(i)));
        KeyedArchive::writeRootArray(path, many);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);

    auto survived = KeyedArchive::readRootArray(path);
    ASSERT_TRUE(survived);
    ASSERT_EQ(survived->size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<Record>((*survived)[0])->internalPath, "old");

    ASSERT_TRUE(KeyedArchive::writeRootArray(path, { makeRecord("new"), makeRecord("newer") }));
    EXPECT_EQ(KeyedArchive::readRootArray(path)->size(), 2u);
}
