#include "support/OfficeFixtures.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>

namespace orvanta::test {

namespace {

void put16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

// The layout of APPNOTE.TXT (PKWARE's description of the .ZIP file format): a local
// header before each member, then the central directory and its end record;
// method 0 stores a member as it is.
std::string OfficeFixtures::storedZip(const Members& members)
{
    std::string zip, directory;
    for (auto& [name, bytes] : members) {
        auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        auto offset = static_cast<std::uint32_t>(zip.size());
        auto size = static_cast<std::uint32_t>(bytes.size());
        auto header = [&](std::string& out, bool central) {
            put32(out, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(out, 20);  // made by
            put16(out, 20);  // needed to extract
            put16(out, 0);  // flags
            put16(out, 0);  // stored
            put16(out, 0);  // time
            put16(out, 0x21);  // date: 1980-01-01
            put32(out, crc);
            put32(out, size);
            put32(out, size);
            put16(out, static_cast<std::uint16_t>(name.size()));
            put16(out, 0);  // extra field
            if (central) {
                put16(out, 0);  // comment
                put16(out, 0);  // disk
                put16(out, 0);  // internal attributes
                put32(out, 0);  // external attributes
                put32(out, offset);
            }
            out += name;
        };
        header(zip, false);
        zip += bytes;
        header(directory, true);
    }
    auto directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<std::uint16_t>(members.size()));
    put16(zip, static_cast<std::uint16_t>(members.size()));
    put32(zip, static_cast<std::uint32_t>(directory.size()));
    put32(zip, directoryOffset);
    put16(zip, 0);
    return zip;
}

// An OpenDocument package whose manifest declares content.xml encrypted
// (OpenDocument 1.2, part 3, section 4.8: encryption-data with its algorithm
// and key derivation); the bytes themselves are never decrypted, as opening
// stops at the password.
bool OfficeFixtures::writePasswordProtected(const std::string& path)
{
    const std::string manifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.text"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml" manifest:size="100">
  <manifest:encryption-data manifest:checksum-type="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k" manifest:checksum="AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=">
   <manifest:algorithm manifest:algorithm-name="http://www.w3.org/2001/04/xmlenc#aes256-cbc" manifest:initialisation-vector="AAAAAAAAAAAAAAAAAAAAAA=="/>
   <manifest:key-derivation manifest:key-derivation-name="PBKDF2" manifest:key-size="32" manifest:iteration-count="100000" manifest:salt="AAAAAAAAAAAAAAAAAAAAAA=="/>
   <manifest:start-key-generation manifest:start-key-generation-name="http://www.w3.org/2000/09/xmldsig#sha256" manifest:key-size="32"/>
  </manifest:encryption-data>
 </manifest:file-entry>
</manifest:manifest>
)";
    std::string encrypted;
    for (int i = 0; i < 112; ++i)
        encrypted += static_cast<char>((i * 73 + 41) & 0xFF);
    return writeFile(path,
        storedZip({ { "mimetype", "application/vnd.oasis.opendocument.text" }, { "META-INF/manifest.xml", manifest },
            { "content.xml", encrypted } }));
}

bool OfficeFixtures::writeTruncated(const std::string& path)
{
    const std::string types = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>
)";
    const std::string rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>
)";
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>
<w:p><w:r><w:t>A letter that was cut off on its way.</w:t></w:r></w:p></w:body></w:document>
)";
    auto zip = storedZip({ { "[Content_Types].xml", types }, { "_rels/.rels", rels }, { "word/document.xml", document } });
    return writeFile(path, zip.substr(0, zip.size() * 3 / 5));
}

bool OfficeFixtures::writeSheetWithCursor(const std::string& path, int column, int row)
{
    const std::string types = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
</Types>
)";
    const std::string rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>
)";
    const std::string workbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>
)";
    const std::string workbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>
)";
    auto name = [](int c, int r) { return std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1); };
    std::string rows;
    for (int r = 0; r < 3; ++r) {
        rows += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (int c = 0; c < 3; ++c)
            rows += "<c r=\"" + name(c, r) + "\"><v>" + std::to_string(r * 3 + c + 1) + "</v></c>";
        rows += "</row>";
    }
    // Where the cell cursor stands is the sheet view's active cell.
    auto cursor = name(column, row);
    const std::string sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetViews>
<sheetView tabSelected="1" workbookViewId="0"><selection activeCell=")"
        + cursor + "\" sqref=\"" + cursor + "\"/></sheetView></sheetViews><sheetData>" + rows + "</sheetData></worksheet>\n";
    return writeFile(path,
        storedZip({ { "[Content_Types].xml", types }, { "_rels/.rels", rels }, { "xl/workbook.xml", workbook },
            { "xl/_rels/workbook.xml.rels", workbookRels }, { "xl/worksheets/sheet1.xml", sheet } }));
}

bool OfficeFixtures::writePresentation(const std::string& path, const std::string& styles, const std::string& pages)
{
    const std::string content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2">
 <office:automatic-styles>)" + styles + R"(</office:automatic-styles>
 <office:body><office:presentation>)" + pages + R"(</office:presentation></office:body></office:document-content>
)";
    const std::string manifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.presentation"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
)";
    return writeFile(path,
        storedZip({ { "mimetype", "application/vnd.oasis.opendocument.presentation" }, { "content.xml", content },
            { "META-INF/manifest.xml", manifest } }));
}

}  // namespace orvanta::test
