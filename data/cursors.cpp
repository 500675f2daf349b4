/*
 * Tests one flag of the record last read; flag 10 is head byte 3.
 */
#include "data/cursors.h"

bool CursorSebasic::Flag(int flagNo) const {
    TECORA_ASSERT(IsCurrentRecordOk());
    TECORA_ASSERT((flagNo >= 0) && (flagNo < FlagsCount));
    if (flagNo < 8)
        return ((m_buffer.head[0] >> flagNo) & 1) != 0;
    return m_buffer.head[flagNo - 7] != 0;
}
