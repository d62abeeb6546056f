// Checks the built-in resources as committed: every document, thumbnail, guide and
// icon the screens ask for is there and readable, and the generated files are
// current with their sources (tools/make-resources records their SHA-256).

#include "platform/base/Image.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ORVANTA_SOURCE_DIR wins when set; otherwise the root is three levels above this file's
// compile-time path, tests/resources/ResourcesTest.cpp.
fs::path repositoryRoot() {
    if (const char* dir = std::getenv("ORVANTA_SOURCE_DIR"))
        return dir;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

fs::path resources() { return repositoryRoot() / "resources"; }

// Binary mode keeps the bytes exactly as stored, which the header checks and checksums need; a
// file that cannot be opened yields an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses OpenSSL's one-shot EVP_Digest and writes each byte as two lowercase hex digits, high half
// first: byte 0xa5 becomes "a5", and SHA-256's 32 bytes give 64 characters. The result is compared
// as text with the recorded digests, so case matters.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Each search restarts one past the last hit, so overlapping matches count: "aa" in "aaa" gives 2.
size_t countOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

// A document's file name paired with the name of its thumbnail in the thumbnails folder.
struct Template {
    const char* file;
    const char* thumbnail;
};

// The two tables of the Create panel.
const std::vector<Template> blankTable = {
    {"document-blank.docx", "docx-2007.png"},
    {"presentation-blank.pptx", "pptx-2007.png"},
    {"spreadsheet-blank.xlsx", "xlsx-2007.png"},
    {"document-office2003.doc", "doc-1997.png"},
    {"presentation-office2003.ppt", "ppt-1997.png"},
    {"spreadsheet-office2003.xls", "xls-1997.png"},
};

// Only these rows are checked for several slides or sheets.
const std::vector<Template> templateTable = {
    {"template-docx-a.docx", "template-docx-a.png"},
    {"template-docx-b.docx", "template-docx-b.png"},
    {"template-pptx-a.pptx", "template-pptx-a.png"},
    {"template-pptx-b.pptx", "template-pptx-b.png"},
    {"template-xlsx-a.xlsx", "template-xlsx-a.png"},
    {"template-xlsx-b.xlsx", "template-xlsx-b.png"},
    {"document-letter.docx", "document-letter.png"},
    {"document-report.docx", "document-report.png"},
    {"presentation-dark-amber.pptx", "presentation-dark-amber.png"},
    {"presentation-light-bubbles.pptx", "presentation-light-bubbles.png"},
    {"spreadsheet-chart-data.xlsx", "spreadsheet-chart-data.png"},
    {"spreadsheet-expense-budget.xlsx", "spreadsheet-expense-budget.png"},
};

// Blank documents first, then templates; the tests only iterate it.
std::vector<Template> allTemplates() {
    std::vector<Template> all = blankTable;
    all.insert(all.end(), templateTable.begin(), templateTable.end());
    return all;
}

// Icon names the code asks for: storage places, document types, and the screens' images.
const std::vector<std::string> iconNames = {
    "explorer-fldr", "icon-cloud-google-drive", "icon-cloud-box", "icon-cloud-dropbox",
    "doctype-word", "doctype-sheet", "doctype-slides", "doctype-pdf", "doctype-text",
    "doctype-image", "doctype-other",
    "menu", "search", "back", "logo", "logo-wordmark",
    "sort-name-up", "sort-name-down", "sort-date-up", "sort-date-down",
    "sort-type-up", "sort-type-down", "sort-size-up", "sort-size-down",
    "fact-last-viewed", "fact-file-size",
    "action-copy", "action-rename", "action-delete", "action-share", "action-print",
    "action-slideshow", "action-logout",
};

std::string extensionOf(const std::string& name) { return fs::path(name).extension().string(); }

}  // namespace

TEST(Resources, everyTableDocumentIsAFileOfTheKindItsExtensionNames) {
    // Legacy .doc, .ppt and .xls files must start with these eight bytes; the other kinds are zip
    // packages.
    const std::string ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The zip's central directory stores member names uncompressed.
    const std::map<std::string, std::string> mainPart = {
        {".docx", "word/document.xml"}, {".pptx", "ppt/presentation.xml"}, {".xlsx", "xl/workbook.xml"}};
    for (const auto& row : allTemplates()) {
        SCOPED_TRACE(row.file);
        const std::string bytes = readAll(resources() / "documents" / row.file);
        // More than 1000 bytes rules out empty or stub files before the header checks.
        ASSERT_GT(bytes.size(), 1000u);
        const std::string ext = extensionOf(row.file);
        if (ext == ".doc" || ext == ".ppt" || ext == ".xls") {
            EXPECT_EQ(bytes.substr(0, 8), ole2);
        } else {
            EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
            // at() throws for a zip extension missing from mainPart, so such a row fails the test
            // instead of passing unchecked.
            EXPECT_NE(bytes.find(mainPart.at(ext)), std::string::npos);
        }
    }
}

TEST(Resources, templatesHaveSeveralSlidesOrSheets) {
    for (const auto& row : templateTable) {
        SCOPED_TRACE(row.file);
        const std::string bytes = readAll(resources() / "documents" / row.file);
        const std::string ext = extensionOf(row.file);
        if (ext == ".pptx") {
            // A fourth slide part must be present; .docx templates are not checked here.
            EXPECT_NE(bytes.find("ppt/slides/slide4.xml"), std::string::npos);
        } else if (ext == ".xlsx") {
            EXPECT_NE(bytes.find("xl/worksheets/sheet2.xml"), std::string::npos);
        }
    }
}

TEST(Resources, thumbnailsDecodeAtOneAndTwoTimesTheGridWidth) {
    for (const auto& row : allTemplates()) {
        SCOPED_TRACE(row.thumbnail);
        const fs::path one = resources() / "thumbnails" / row.thumbnail;
        const fs::path two = resources() / "thumbnails" / (fs::path(row.thumbnail).stem().string() + "@2x.png");
        const auto image = platform::Image::fromPngFile(one.string());
        // With scale 2.0 for the @2x file, its point height must match the plain image's within
        // one point, while the pixel widths must be 214 and 428.
        const auto image2x = platform::Image::fromPngFile(two.string(), 2.0);
        ASSERT_TRUE(image && image2x);
        EXPECT_EQ(image->width(), 214);
        EXPECT_EQ(image2x->width(), 428);
        EXPECT_NEAR(image->pointHeight(), image2x->pointHeight(), 1.0);
    }
}

TEST(Resources, guidesArePdfsOfSeveralPages) {
    for (const char* name : {"Getting Started.pdf", "User Guide.pdf"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readAll(resources() / "guides" / name);
        ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
        // Every "/Type/Pages" also contains "/Type/Page", so subtracting its count leaves only
        // page objects: 5 hits and 1 Pages hit give 4 pages.
        EXPECT_GE(countOf(bytes, "/Type/Page") - countOf(bytes, "/Type/Pages"), 4u);
    }
}

TEST(Resources, everyIconNameResolvesAtOneAndTwoTimes) {
    for (const auto& name : iconNames) {
        SCOPED_TRACE(name);
        const auto image = platform::Image::fromPngFile((resources() / "icons" / (name + ".png")).string());
        const auto image2x = platform::Image::fromPngFile((resources() / "icons" / (name + "@2x.png")).string(), 2.0);
        ASSERT_TRUE(image && image2x);
        // Both sizes must exist, and the @2x image must be exactly twice the plain one in each
        // pixel dimension.
        EXPECT_EQ(image2x->width(), 2 * image->width());
        EXPECT_EQ(image2x->height(), 2 * image->height());
    }
}

// Only regular files one level inside each folder of resources are compared, by file name alone; a
// name found in two folders fails at its second sighting.
TEST(Resources, resourceNamesAreUniqueAcrossTheFoldersTheBundleSearches) {
    std::set<std::string> seen;
    for (const auto& dir : fs::directory_iterator(resources())) {
        if (!dir.is_directory())
            continue;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.is_regular_file()) {
                EXPECT_TRUE(seen.insert(entry.path().filename().string()).second) << entry.path();
            }
        }
    }
}

// A source edited without running tools/make-resources, or a generated file changed
// by hand, no longer matches the recorded checksums.
TEST(Resources, generatedFilesAreCurrentWithTheirSources) {
    const fs::path root = repositoryRoot();
    const fs::path record = resources() / "sources" / "checksums.sha256";
    std::istringstream lines(readAll(record));
    std::map<std::string, std::string> recorded;
    for (std::string line; std::getline(lines, line);) {
        // Each line is a digest, two spaces, then a path relative to the repository root, as
        // sha256sum writes; everything after the first double space is the path.
        const size_t gap = line.find("  ");
        ASSERT_NE(gap, std::string::npos) << line;
        recorded[line.substr(gap + 2)] = line.substr(0, gap);
    }
    // With an empty or unreadable record, every file would fail only as "not recorded", hiding the
    // real cause.
    ASSERT_FALSE(recorded.empty());

    // The generator script itself is hashed too, so editing it also calls for a fresh run.
    std::set<std::string> present = {"tools/make-resources"};
    for (const auto& entry : fs::recursive_directory_iterator(resources() / "sources")) {
        // The checksum file cannot hold its own digest, so it is left out.
        if (entry.is_regular_file() && entry.path() != record)
            present.insert(fs::relative(entry.path(), root).generic_string());
    }
    // generic_string uses forward slashes, so these keys match the recorded paths whatever the
    // platform.
    for (const char* dir : {"documents", "thumbnails", "guides", "icons"}) {
        for (const auto& entry : fs::directory_iterator(resources() / dir))
            present.insert(fs::relative(entry.path(), root).generic_string());
    }

    for (const auto& path : present) {
        const auto it = recorded.find(path);
        if (it == recorded.end()) {
            ADD_FAILURE() << path << " is not recorded: run tools/make-resources";
            continue;
        }
        EXPECT_EQ(sha256Hex(readAll(root / path)), it->second) << path << " changed: run tools/make-resources";
    }
    // The reverse pass catches a recorded file that was deleted or renamed.
    for (const auto& [path, digest] : recorded)
        EXPECT_TRUE(present.count(path)) << path << " is recorded but missing: run tools/make-resources";
}
