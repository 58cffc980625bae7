#pragma once
// The hour-glass while the database works: set on construction, restored on destruction, so an
// exception thrown by a statement still gives the normal cursor back. Does nothing when the
// process has no QGuiApplication (command-line tools, benchmarks).
namespace ordilux {

class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_set = false;
};

// While one lives, a WaitCursor made meanwhile sets nothing: for a window that shows the
// hour-glass itself, over only part of its surface.
class WaitCursorsHeldBack
{
public:
    WaitCursorsHeldBack();
    ~WaitCursorsHeldBack();
    WaitCursorsHeldBack(const WaitCursorsHeldBack &) = delete;
    WaitCursorsHeldBack &operator=(const WaitCursorsHeldBack &) = delete;
};

} // namespace ordilux
