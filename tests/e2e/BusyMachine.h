#pragma once

#include <sys/types.h>
#include <vector>

namespace orvanta::test {

// Keeps every processor busy twice over while it lives, as other programs on
// a loaded laptop do: two processes per processor that only spin. They end
// with it.
class BusyMachine {
public:
    BusyMachine();
    ~BusyMachine();
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<pid_t> spinners_;
};

}  // namespace orvanta::test
