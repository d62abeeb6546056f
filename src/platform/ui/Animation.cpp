#include "platform/ui/Animation.h"

#include "platform/base/MainQueue.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

constexpr std::size_t kHistoryLimit = 256;

struct Recorder {
    std::deque<AnimationRecord> history;
    std::vector<AnimationRecord*> open;
    int suppressed = 0;
};

Recorder& recorder()
{
    static Recorder r;
    return r;
}

void runRecorded(std::string kind, double duration, double delay, unsigned options,
    const Animation::Block& animations, Animation::Completion completion)
{
    auto& r = recorder();
    AnimationRecord record;
    record.kind = std::move(kind);
    record.startTime = platform::MainQueue::main().now();
    record.delay = delay;
    record.duration = duration;
    record.options = options;
    r.history.push_back(std::move(record));
    // Records stay put while only the back grows; the front is dropped only when
    // no record is open.
    if (r.history.size() > kHistoryLimit && r.open.empty())
        r.history.pop_front();
    r.open.push_back(&r.history.back());
    if (animations)
        animations();
    r.open.pop_back();
    if (completion)
        platform::MainQueue::main().after(delay + duration, [completion = std::move(completion)] { completion(true); });
}

}  // namespace

bool AnimationRecord::changed(const View& view, AnimatedProperty property) const
{
    for (const auto& change : changes) {
        if (change.property == property && change.view.lock().get() == &view)
            return true;
    }
    return false;
}

void Animation::animate(double duration, const Block& animations, Completion completion)
{
    run("animate", duration, AnimationOptions::None, animations, std::move(completion));
}

void Animation::animate(double duration, double delay, unsigned options, const Block& animations,
    Completion completion)
{
    runRecorded("animate", duration, delay, options, animations, std::move(completion));
}

void Animation::run(std::string kind, double duration, unsigned options, const Block& animations,
    Completion completion)
{
    runRecorded(std::move(kind), duration, 0, options, animations, std::move(completion));
}

void Animation::performWithoutAnimation(const Block& block)
{
    ++recorder().suppressed;
    block();
    --recorder().suppressed;
}

bool Animation::isRecording()
{
    auto& r = recorder();
    return !r.open.empty() && r.suppressed == 0;
}

void Animation::recordChange(View& view, AnimatedProperty property, AnimatedValue from, AnimatedValue to)
{
    if (!isRecording())
        return;
    auto self = std::static_pointer_cast<View>(view.weak_from_this().lock());
    recorder().open.back()->changes.push_back({self, property, std::move(from), std::move(to)});
}

const std::deque<AnimationRecord>& Animation::history()
{
    return recorder().history;
}

std::optional<AnimationRecord> Animation::last(const std::string& kind)
{
    const auto& h = recorder().history;
    for (auto it = h.rbegin(); it != h.rend(); ++it) {
        if (kind.empty() || it->kind == kind)
            return *it;
    }
    return std::nullopt;
}

std::vector<AnimationRecord> Animation::running()
{
    std::vector<AnimationRecord> result;
    double now = platform::MainQueue::main().now();
    for (const auto& record : recorder().history) {
        if (record.endTime() > now)
            result.push_back(record);
    }
    return result;
}

void Animation::clearHistory()
{
    auto& r = recorder();
    r.history.clear();
    r.open.clear();
}

}  // namespace ui
