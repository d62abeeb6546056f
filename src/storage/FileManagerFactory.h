#pragma once

namespace platform {
class FileManager;
}

namespace orvanta {

// Every file-system operation of the application goes through the manager this
// returns; nothing else asks the platform for one.
class FileManagerFactory {
public:
    static platform::FileManager& defaultManager();
};

}  // namespace orvanta
