/*
 * Opens, closes and reveals branches of an outline held as a flat list, in which an entry's
 * descendants are the deeper entries that directly follow it. The methods scan that list and
 * change only the shown flags, through the virtual Show and Hide. Stepping and measuring rely on
 * NextShown and PrevShown, which answer their own argument when there is nothing further.
 */
#include "ui/tocfile.h"

namespace ui {

bool TTOCFileBase::HasChildren(int i) {
    return i >= 0 && i + 1 < m_length && Depth(i + 1) > Depth(i);
}

bool TTOCFileBase::ChildrenHidden(int i) {
    if (i + 1 >= m_length)
        return true;
    int childDepth = Depth(i + 1);
    for (int j = i + 1; j < m_length && Depth(j) >= childDepth; ++j)
        if (IsShown(j))
            return false;
    return true;
}

bool TTOCFileBase::Collapse(int i) {
    if (!HasChildren(i) || ChildrenHidden(i))
        return false;
    int depth = Depth(i);
    // Deeper levels are hidden as well, so a later Expand without all shows just the children,
    // with their own branches closed.
    for (int j = i + 1; j < m_length && Depth(j) > depth; ++j)
        Hide(j);
    return true;
}

bool TTOCFileBase::Expand(int i, bool all) {
    if (!HasChildren(i) || (!all && !ChildrenHidden(i)))
        return false;
    int depth = Depth(i);
    int childDepth = Depth(i + 1);
    for (int j = i + 1; j < m_length && Depth(j) > depth; ++j)
        if (all || Depth(j) == childDepth)
            Show(j);
    return true;
}

bool TTOCFileBase::Toggle(int i, bool all) {
    return Collapse(i) || Expand(i, all);
}

void TTOCFileBase::TopLevelOnly() {
    for (int j = 0; j < m_length; ++j) {
        if (Depth(j) == 0)
            Show(j);
        else
            Hide(j);
    }
}

void TTOCFileBase::ShowAll() {
    for (int j = 0; j < m_length; ++j)
        Show(j);
}

bool TTOCFileBase::Reveal(int i) {
    if (i < 0 || i >= m_length || IsShown(i))
        return false;
    int d = Depth(i);
    // d is the deepest level still to open. With depths 0 1 2 2 1 and only entry 0 shown,
    // Reveal(3) shows 2 and 3, then 1 and 4, and stops at 0.
    for (int j = i; j >= 0 && d >= 0; --j) {
        int depth = Depth(j);
        if (depth > d)
            continue;
        d = depth; // an ancestor one or more levels up
        if (IsShown(j))
            break;
        // Show the entries of this depth in j's run of entries at least this deep.
        int start = j;
        while (start > 0 && Depth(start - 1) >= d)
            --start;
        int end = j;
        while (end + 1 < m_length && Depth(end + 1) >= d)
            ++end;
        for (int k = start; k <= end; ++k)
            if (Depth(k) == d)
                Show(k);
        --d;
    }
    return true;
}

int TTOCFileBase::Step(int i, int k) {
    if (k == 0)
        return IsShown(i) ? i : NextShown(i);
    for (; k > 0; --k)
        i = NextShown(i);
    for (; k < 0; ++k)
        i = PrevShown(i);
    return i;
}

int TTOCFileBase::Distance(int a, int b) {
    int cur = (a >= 0 && a < m_length && IsShown(a)) ? a : NextShown(a);
    int steps = 0;
    while (cur < b) {
        int next = NextShown(cur);
        // The walk has run out of entries or stepped over a hidden b. The answer 0 is also that
        // for a equal to b, so callers must tell the two apart.
        if (next == cur || next > b)
            return 0;
        cur = next;
        ++steps;
    }
    while (cur > b) {
        int prev = PrevShown(cur);
        if (prev == cur || prev < b)
            return 0;
        cur = prev;
        --steps;
    }
    return steps;
}

} // namespace ui
