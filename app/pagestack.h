// TPageStack: the levels of pages the technician went through, at most MAXLEVELS, level 1 at
// the bottom. A page is on it at most once: putting a page on top that is already lower cuts
// the stack back to it first. Fixed pages are only named here (the shell owns them); transient
// pages (document viewers) are owned by the stack from Adopt on: when one leaves the stack it
// is hidden and deleted once control is back in the event loop (a viewer may have raised the
// command that removes it), and whatever is left is deleted with the stack. The stack knows
// no frame: the shell shows and activates the pages. User-interface thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

class TPageStack {
public:
    // The stack holds at most this many levels.
    static constexpr int MAXLEVELS = 50;

    TPageStack() = default;
    ~TPageStack();
    TPageStack(const TPageStack&) = delete;
    TPageStack& operator=(const TPageStack&) = delete;

    // The level count (clientLevel); 0 before the first page.
    int Levels() const { return m_clientLevel; }
    // The page of level index + 1, or null.
    QWidget* At(int index) const;
    // The current page, or null.
    QWidget* Top() const { return At(m_clientLevel - 1); }
    // The page one level below the current one (what "Go back" shows), or null.
    QWidget* Below() const { return At(m_clientLevel - 2); }
    bool Contains(const QWidget* page) const;

    // Takes ownership of a transient page and marks it transient; the page to show.
    QWidget* Adopt(std::unique_ptr<QWidget> page);
    // Puts page on top. When it is already on the stack, the levels from its place up go
    // first, and the transient pages among them other than page are deleted. Asserts
    // "clientLevel < MAXLEVELS".
    void Push(QWidget* page);
    // Removes every level that names page (a fixed page the shell is about to replace, so
    // that "Go back" never shows it again); the levels above move down.
    void Forget(QWidget* page);
    // Empties the stack and deletes every transient page now, also those waiting to be
    // deleted; the fixed pages are left to the shell.
    void Clear();

private:
    void Retire(QWidget* page);

    std::array<QWidget*, MAXLEVELS> m_levels{};
    int m_clientLevel = 0;
    std::vector<std::unique_ptr<QWidget>> m_transient; // adopted pages not yet retired
    std::vector<QPointer<QWidget>> m_leaving;          // retired, deleted by the event loop
};
