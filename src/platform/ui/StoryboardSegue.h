#pragma once

#include "platform/ui/SegueTemplate.h"

#include <memory>
#include <string>

namespace ui {

class ViewController;

// One performance of a segue. It holds both controllers while it lives.
class StoryboardSegue {
public:
    StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
        std::shared_ptr<ViewController> destination, SegueTemplate segueTemplate);
    virtual ~StoryboardSegue() = default;

    const std::string& identifier() const { return identifier_; }
    std::shared_ptr<ViewController> sourceViewController() const { return source_; }
    std::shared_ptr<ViewController> destinationViewController() const { return destination_; }
    SegueKind kind() const { return template_.kind; }

    virtual void perform();

private:
    std::string identifier_;
    std::shared_ptr<ViewController> source_;
    std::shared_ptr<ViewController> destination_;
    SegueTemplate template_;
};

}  // namespace ui
