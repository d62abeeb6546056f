#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {

class View;

// Option bits for animations and view-controller transitions.
namespace AnimationOptions {
constexpr unsigned None = 0;
constexpr unsigned CurveEaseInOut = 0;
constexpr unsigned CurveEaseIn = 1u << 16;
constexpr unsigned CurveEaseOut = 2u << 16;
constexpr unsigned CurveLinear = 3u << 16;
constexpr unsigned TransitionFlipFromLeft = 1u << 20;
constexpr unsigned TransitionFlipFromRight = 2u << 20;
constexpr unsigned TransitionCurlUp = 3u << 20;
constexpr unsigned TransitionCurlDown = 4u << 20;
constexpr unsigned TransitionCrossDissolve = 5u << 20;
constexpr unsigned TransitionMask = 7u << 20;
}  // namespace AnimationOptions

enum class AnimatedProperty { Frame, Bounds, Alpha, Hidden, BackgroundColor, ContentOffset, Progress };

using AnimatedValue = std::variant<Rect, Point, double, bool, Color>;

struct AnimatedChange {
    std::weak_ptr<View> view;
    AnimatedProperty property;
    AnimatedValue from;
    AnimatedValue to;
};

// What one animation did, for tests and for a front-end that interpolates.
// kind is "animate" for animate(), or names the toolkit's own transitions
// ("transition", "present", "dismiss", "push", "pop", "batch").
struct AnimationRecord {
    std::string kind;
    double startTime = 0;
    double delay = 0;
    double duration = 0;
    unsigned options = AnimationOptions::None;
    std::vector<AnimatedChange> changes;

    double endTime() const { return startTime + delay + duration; }
    bool changed(const View& view, AnimatedProperty property) const;
};

// Animations are applied at once: the block runs immediately and the model
// holds its final values. The completion runs with true after delay + duration
// on the main queue's clock (on a later turn even for a zero duration). Every
// change made by a view setter while the block runs is recorded.
class Animation {
public:
    using Block = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, const Block& animations, Completion completion = {});
    static void animate(double duration, double delay, unsigned options, const Block& animations,
        Completion completion = {});

    // Records an animation made by the toolkit itself and runs its block.
    static void run(std::string kind, double duration, unsigned options, const Block& animations,
        Completion completion);

    // Runs the block with recording switched off: changes land without animation.
    static void performWithoutAnimation(const Block& block);

    static bool isRecording();
    static void recordChange(View& view, AnimatedProperty property, AnimatedValue from, AnimatedValue to);

    // The latest animations, oldest first (a bounded log).
    static const std::deque<AnimationRecord>& history();
    static std::optional<AnimationRecord> last(const std::string& kind = {});
    // Those whose end is still ahead on the main queue's clock.
    static std::vector<AnimationRecord> running();
    static void clearHistory();
};

}  // namespace ui
