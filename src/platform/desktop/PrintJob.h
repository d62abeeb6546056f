#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ui {
class PrintPageRenderer;
}

namespace desktop {

// Prints a page renderer's pages: to a PDF file, or to a CUPS destination.
class PrintJob {
public:
    static constexpr const char* saveAsPdf = "Save as PDF";

    // The printers CUPS knows, default first.
    static std::vector<std::string> printers();
    // Pages are 0-based and inclusive; nothing means all. The error text, or
    // nothing when it worked.
    static std::optional<std::string> writePdf(ui::PrintPageRenderer& renderer, const std::string& path,
        std::optional<std::pair<int, int>> pages);
    static std::optional<std::string> print(ui::PrintPageRenderer& renderer, const std::string& printer,
        std::optional<std::pair<int, int>> pages);
};

}  // namespace desktop
