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

} // namespace ordilux
