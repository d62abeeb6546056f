/*
 * Gives each records test a clean start and puts shared state back afterwards. The constructor
 * wipes the database and documents folders on disk and resets the shared database, the fake file
 * store and the telemetry events. It registers the archive classes and points the engine library
 * at this fixture's scripted backend. It then builds a key window whose root screen can host
 * alerts. Tests reach the database through database(), simulate a restart with relaunch(), create
 * files with document() and drain main-queue work with run(), and the destructor restores the
 * default backend factory and resets the database and application.
 */
#pragma once

#include "app/AppDelegate.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"
#include "storage/FakeAppFile.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/telemetry/AnalyticsClient.h"
#include "vexo/ScriptedBackend.h"
#include "vexo/VEXOLib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {

// A fresh file database on disk, a key window with a root screen for alerts, and
// an engine library on the scripted backend.
class RecordsFixture : public testing::Test {
protected:
    RecordsFixture()
    {
        // The folders are deleted before the shared database is reset, so a database built after
        // the reset starts from an empty disk.
        std::filesystem::remove_all(FileDatabase::databasePath());
        std::filesystem::remove_all(AppFileLocal::documentsPath());
        std::filesystem::create_directories(AppFileLocal::documentsPath());
        FileDatabase::resetSharedForTesting();
        FakeAppFile::resetStore();
        FakeAppFile::registerArchiveClass();
        AppFileState::registerArchiveClasses();
        // The capture copies the shared pointer, so every engine the factory makes gets this
        // fixture's one scripted backend; the member initializer has already built it before the
        // constructor body runs.
        vexo::VEXOLib::setBackendFactory([backend = backend](const vexo::TULKSettings&) { return backend; });
        AppDelegate::removeSharedLib();
        services::telemetry::AnalyticsClient::shared().clearEvents();

        ui::Application::shared().reset();
        window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 1024, 768 });
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    ~RecordsFixture() override
    {
        AppDelegate::removeSharedLib();
        // Restoring the library's own factory keeps the scripted backend from reaching later tests
        // that do not set one.
        vexo::VEXOLib::setBackendFactory(vexo::VEXOLib::libreOfficeKitFactory());
        FileDatabase::resetSharedForTesting();
        ui::Application::shared().reset();
    }

    std::shared_ptr<FileDatabase> database() { return FileDatabase::sharedFileDatabase(); }

    // A new launch: the database is read again from disk.
    std::shared_ptr<FileDatabase> relaunch()
    {
        // Whatever the old instance held only in memory is lost, so a test can tell saved records
        // from unsaved ones.
        FileDatabase::resetSharedForTesting();
        return database();
    }

    // Missing parent folders are created first: "a/b.txt" makes folder a, then writes b.txt. The
    // temporary stream closes at the end of its statement, so the file is complete before
    // documentFilePath sees it.
    std::shared_ptr<AppFileLocal> document(const std::string& relative, const std::string& content = "content")
    {
        std::string path = platform::Path::appendingPathComponent(AppFileLocal::documentsPath(), relative);
        std::filesystem::create_directories(platform::Path::deletingLastPathComponent(path));
        std::ofstream(path) << content;
        return AppFileLocal::documentFilePath(relative);
    }

    // Returns the whole file as text, or an empty string if it cannot be opened.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Drains queued main-queue work so callbacks posted by the code under test have run before the
    // test checks them.
    static void run() { platform::MainQueue::main().runUntilIdle(); }

    std::shared_ptr<vexo::ScriptedBackend> backend = std::make_shared<vexo::ScriptedBackend>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

}  // namespace orvanta::test
