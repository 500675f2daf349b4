// Ordering and searching the entries of the list and combo boxes without regard to case, as the
// system's controls do. The functions take the number of entries and a function giving the text
// of entry i (0 <= i < count).
#pragma once

#include <QString>

namespace fw::entries {

inline bool caseLess(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Where text goes in a sorted list: after every entry that does not sort after it.
template <class TextAt> int sortedPosition(int count, const QString& text, TextAt textAt) {
    int i = 0;
    while (i < count && !caseLess(text, textAt(i)))
        ++i;
    return i;
}

// The first entry after start (wrapping round; a negative start: from the first entry) whose
// text begins with prefix (or, with exact, equals it); -1 when none does.
template <class TextAt>
int findAfter(int count, int start, const QString& prefix, bool exact, TextAt textAt) {
    for (int k = 1; k <= count; ++k) {
        int i = ((start < 0 ? -1 : start) + k) % count;
        QString text = textAt(i);
        if (exact ? text.compare(prefix, Qt::CaseInsensitive) == 0
                  : text.startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace fw::entries
