#include "vexo/LokBackend.h"

#include "vexo/LokDocument.h"
#include "vexo/LokEngine.h"
#include "vexo/LokProfile.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vexo {

namespace {

// The office writes text in the encoding its locale names, whatever options
// a filter is given: under C or POSIX, or a Latin-1 locale, a CSV or text
// export turns every other character into a question mark. So the office's
// locale keeps its language and takes UTF-8. The variable that decides the
// character type is changed; the program itself is UTF-8 throughout.
void officeLocaleInUtf8()
{
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string locale = value;
        auto modifierAt = locale.find('@');
        std::string modifier = modifierAt == std::string::npos ? "" : locale.substr(modifierAt);
        std::string language = locale.substr(0, std::min(locale.find('.'), modifierAt));
        std::string codeset = locale.substr(language.size(), locale.size() - language.size() - modifier.size());
        for (auto& c : codeset)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (codeset == ".utf-8" || codeset == ".utf8")
            return;
        if (language == "POSIX")
            language = "C";
        setenv(name, (language + ".UTF-8" + modifier).c_str(), 1);
        return;
    }
    setenv("LC_CTYPE", "C.UTF-8", 1);
}

bool isPrivateFolder(const char* path)
{
    struct stat status {};
    return path && *path == '/' && ::lstat(path, &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

std::mutex sharedMutex;
std::shared_ptr<LokBackend> sharedBackend;
std::optional<platform::Exception> sharedFailure;

}  // namespace

std::shared_ptr<LokBackend> LokBackend::shared(const std::string& temporaryPath)
{
    std::lock_guard lock(sharedMutex);
    if (sharedBackend)
        return sharedBackend;
    if (sharedFailure)
        throw *sharedFailure;
    // Starting the office takes seconds, so it happens on the engine thread; a
    // missing installation is the one failure that can be told at once.
    auto install = installPath();
    std::error_code ignored;
    if (!std::filesystem::exists(platform::Path::appendingPathComponent(install, "libmergedlo.so"), ignored)
        && !std::filesystem::exists(platform::Path::appendingPathComponent(install, "libsofficeapp.so"), ignored)) {
        sharedFailure = platform::Exception("VEXOLibException", "LibreOffice could not be started from " + install + ".");
        throw *sharedFailure;
    }
    // The queue must outlive the engine thread, which posts to it until it stops.
    platform::MainQueue::main();
    auto root = temporaryPath.empty() ? std::filesystem::temp_directory_path().string() : temporaryPath;
    auto profile = platform::Path::appendingPathComponent(root, "office-profile");
    std::filesystem::create_directories(profile, ignored);
    LokProfile::prepare(profile, install);
    auto engine = std::make_shared<LokEngine>();
    officeLocaleInUtf8();
    // The office puts its temporary files (document content among them) where
    // TMPDIR says, and its settings layer keeps a dconf file in the runtime
    // folder (in the cache folder, outside the home, when there is none): both
    // go to a folder of this program's own, which goes at the end. A runtime
    // folder of this user's alone is the one place the office may keep using.
    std::string officeTemporary = platform::Path::appendingPathComponent(root, "office-tmp-XXXXXX");
    if (::mkdtemp(officeTemporary.data())) {
        setenv("TMPDIR", officeTemporary.c_str(), 1);
        if (!isPrivateFolder(std::getenv("XDG_RUNTIME_DIR")))
            setenv("XDG_RUNTIME_DIR", officeTemporary.c_str(), 1);
        LokEngine::removeAtEnd(officeTemporary);
    }
    setenv("GSETTINGS_BACKEND", "memory", 1);
    engine->startOffice(install, profile, platform::Path::appendingPathComponent(root, "imports"));
    LokEngine::endProcessWith(engine);
    sharedBackend = std::make_shared<LokBackend>(engine);
    return sharedBackend;
}

LokBackend::LokBackend(std::shared_ptr<LokEngine> engine)
    : engine_(std::move(engine))
{
}

std::shared_ptr<BackendDocument> LokBackend::open(const std::string& path, BackendDocument::Listener listener)
{
    auto document = std::make_shared<LokDocument>(engine_, path, std::move(listener));
    document->load();
    return document;
}

void LokBackend::whenStarted(std::function<void()> started)
{
    // The office starts in the engine thread's first task, so anything queued
    // behind it runs once starting has ended.
    engine_->post([started = std::move(started)] { platform::MainQueue::main().post(started); },
        LokEngine::Kind::Office, LokEngine::Awaited::No);
}

bool LokBackend::isWriting() const
{
    return engine_->isWriting();
}

void LokBackend::endProcess(int status)
{
    LokEngine::endProcess(status);
}

std::optional<platform::Exception> LokBackend::startFailure() const
{
    return engine_->failure();
}

std::string LokBackend::installPath()
{
    if (const char* path = std::getenv("ORVANTA_LOK_PATH"); path && *path)
        return path;
    return "/usr/lib/libreoffice/program";
}

}  // namespace vexo
