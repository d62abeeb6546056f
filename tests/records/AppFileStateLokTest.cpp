#include "app/AppDelegate.h"
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"

#include "platform/base/Bundle.h"
#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvanta;

namespace {

bool waitFor(const std::function<bool()>& done)
{
    return platform::MainQueue::main().runUntil(done, 90);
}

std::string resource(const std::string& name)
{
    return platform::Bundle::mainBundle()
        .pathForResource(platform::Path::deletingPathExtension(name), platform::Path::pathExtension(name))
        .value_or("");
}

}  // namespace

// A real document through its record: working copy, engine session, thumbnail,
// an engine save and the copy back to the user's file.
TEST(AppFileStateLokTest, RealDocumentGetsAThumbnailAndItsSaveIsCopiedBack)
{
    vexo::VEXOLib::setBackendFactory(vexo::VEXOLib::libreOfficeKitFactory());
    std::filesystem::create_directories(AppFileLocal::documentsPath());
    std::string userPath = AppFileLocal::documentsPath() + "/Letter.docx";
    std::filesystem::copy_file(resource("document-letter.docx"), userPath, std::filesystem::copy_options::overwrite_existing);
    auto before = std::filesystem::last_write_time(userPath);

    auto record = FileDatabase::sharedFileDatabase()->stateForPath(AppFileLocal::documentFilePath("Letter.docx"));
    bool prepared = false;
    record->prepareInternalFileWithProgress([&](double, TransferState state) { prepared = state == TransferStateSucceeded; });
    ASSERT_TRUE(waitFor([&] { return prepared; }));

    auto session = record->createSession(DocumentSettingsFactory::defaultDocumentSettings());
    ASSERT_TRUE(session) << "the office could not be started";
    std::string thumbnail = platform::Path::appendingPathComponent(FileDatabase::thumbsDir(), record->thumbnailPath());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(thumbnail); }));
    auto image = platform::Image::fromPngFile(thumbnail);
    ASSERT_TRUE(image);
    EXPECT_GT(image->height(), image->width()) << "page 0 of a portrait letter";

    bool saved = false;
    session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    EXPECT_TRUE(record->requiresCopyBack());
    EXPECT_TRUE(record->safeToLoad());

    std::optional<bool> copied;
    record->sessionRequestedCopyBackOnCompletion([&](bool ok) { copied = ok; });
    ASSERT_TRUE(waitFor([&] { return copied.has_value(); }));
    EXPECT_TRUE(*copied);
    EXPECT_FALSE(record->requiresCopyBack());
    EXPECT_NE(std::filesystem::last_write_time(userPath), before);
    EXPECT_EQ(std::filesystem::file_size(userPath), std::filesystem::file_size(record->absoluteInternalPath()));
}
