// TTOCFileBase: the outline model under the table-of-contents viewer. Entries 0 ... length - 1
// in document order, each with a level byte (bits 0-3 the depth, 0 = top; bits 4-5 the glyph
// kind; bit 7 set for an entry that can be chosen, a page) and a shown flag kept by the
// implementation (the manual's table of contents, the symptom codes). The tree operations
// (open, close, reveal, stepping over the shown entries) are defined here on the virtual ones.
// PrevShown(Length()) must answer the last shown entry. Not thread-safe.
#pragma once

namespace ui {

class TTOCFileBase {
public:
    explicit TTOCFileBase(int length = 0) : m_length(length) {}
    virtual ~TTOCFileBase() = default;
    TTOCFileBase(const TTOCFileBase&) = delete;
    TTOCFileBase& operator=(const TTOCFileBase&) = delete;

    int Length() const { return m_length; }

    // The entry's display text, at most size - 1 characters and a terminator.
    virtual void Text(int i, char* buffer, int size) = 0;
    virtual bool IsShown(int i) = 0;
    virtual void Show(int i) = 0;
    virtual void Hide(int i) = 0;
    virtual int ShownCount() = 0;
    // The first shown entry after i, or i itself when there is none.
    virtual int NextShown(int i) = 0;
    // The last shown entry before i, or i itself when there is none.
    virtual int PrevShown(int i) = 0;
    virtual unsigned char& LevelByte(int i) = 0;

    int Depth(int i) { return LevelByte(i) & 0x0F; }
    bool Mark(int i) { return (LevelByte(i) & 0x80) != 0; }
    int Kind(int i) { return (LevelByte(i) >> 4) & 3; }

    bool HasChildren(int i);
    // No entry of i's run of children is shown.
    bool ChildrenHidden(int i);
    // Hides every entry below i; false when it has no children or they are hidden already.
    bool Collapse(int i);
    // Shows i's children (all descendants with all); false without children, or when not all
    // and some child is shown already.
    bool Expand(int i, bool all);
    bool Toggle(int i, bool all);
    void TopLevelOnly();
    void ShowAll();
    // Shows the branches that lead to a hidden entry; false when it was shown already.
    bool Reveal(int i);
    // k shown entries on from i (back for k < 0); k = 0: i when shown, else the next shown.
    int Step(int i, int k);
    // The shown steps from a (or the next shown entry when a is hidden) to b, negative when b
    // lies before; 0 when b cannot be reached.
    int Distance(int a, int b);

protected:
    void SetLength(int n) { m_length = n; }

private:
    int m_length;
};

} // namespace ui
