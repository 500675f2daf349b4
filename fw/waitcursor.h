// The hourglass for the length of an operation: shown when the object is made, put back when
// it goes, also when the operation leaves by an exception. Nests.
#pragma once

namespace fw {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Puts the normal cursor back before the end of the operation (once).
    void restore();

    // How many wait cursors are showing now.
    static int depth();

private:
    bool m_active = true;
};

} // namespace fw
