/*
 * Forks two spinning children per processor and keeps their ids; the destructor kills each with
 * SIGKILL and then reaps it, so none outlives the object.
 */
#include "e2e/BusyMachine.h"

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvanta::test {

BusyMachine::BusyMachine()
{
    // hardware_concurrency may report 0 when unknown; one processor is then assumed, giving two
    // spinners.
    unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < 2 * processors; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            // Nothing of the test's runs here: the spinner is killed, never returns.
            volatile unsigned long turns = 0;
            for (;;)
                turns = turns + 1;
        }
        // A failed fork returns -1 and is left out, so fewer spinners run.
        if (pid > 0)
            spinners_.push_back(pid);
    }
}

BusyMachine::~BusyMachine()
{
    for (pid_t pid : spinners_)
        kill(pid, SIGKILL);
    for (pid_t pid : spinners_)
        waitpid(pid, nullptr, 0);
}

}  // namespace orvanta::test
