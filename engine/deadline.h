// A time limit on the work the calling thread does for one request: the server sets one
// around each request, and the core's long loops (term and record scans) give up with
// SA_ERR_LIMIT once it has passed. Without one, work is not limited. Per thread; a result
// cut short is never memoised.
#pragma once

#include <chrono>

namespace kordata {

class WorkDeadline {
public:
    explicit WorkDeadline(std::chrono::milliseconds limit);
    ~WorkDeadline();
    WorkDeadline(const WorkDeadline&) = delete;
    WorkDeadline& operator=(const WorkDeadline&) = delete;

    // Whether the calling thread's deadline has passed.
    static bool passed();

private:
    std::chrono::steady_clock::time_point m_previous;
};

} // namespace kordata
