#pragma once

#include <gtest/gtest.h>

#include <string>

namespace orvanta::test {

// Points ORVANTA_HOME at a fresh temporary folder for the whole test program,
// so no test reads or writes the user's real folders, and puts the main queue on
// the manual clock before every test.
class TestEnvironment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static const std::string& home();
};

// Installs itself in every test program: resets the main queue to the manual
// clock before each test, and drops what a test left on it afterwards.
class MainQueueReset : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override;
    void OnTestEnd(const testing::TestInfo&) override;
};

// A folder of its own for one test, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace orvanta::test
