/* The search engine "kordata": its C interface, as the application loads it at run time
 * (libkordata.so, resolved by name). One application handle per open; several may be open at
 * once and be used from several threads. A step is a selection of records of one table or
 * search index. Step ids are 16-bit: bit 15 set means failure. Every other result is an int,
 * negative on failure. No argument makes the engine crash or write past the length given. */
#ifndef KORDATA_H
#define KORDATA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KORDATA_API __attribute__((visibility("default")))
#else
#define KORDATA_API
#endif

/* Field descriptor (24 bytes). */
typedef struct SA_FIELD {
    int32_t fieldId; /* the table id: the record block; a blob field id: the blob's bytes */
    int32_t length;  /* bytes wanted */
    uint16_t type;   /* SA_TYPE_CHAR */
    uint8_t unused[10];
    int32_t recNo; /* record number within the step (SA_GetFieldEx only) */
} SA_FIELD;

#define SA_TYPE_CHAR 67
#define SA_STEP_FAILED 0x8000 /* bit 15 of a step id */
#define SA_CD_DESCRIPTION_SIZE 700
#define SA_CD_ENTRY_COUNT_OFFSET 32
#define SA_CD_LIST_ENTRY_SIZE 264 /* int32 disc number (0-based), then the root path (260) */

/* Failure results (negative). */
#define SA_ERR_ARGUMENT (-1) /* a null pointer, a bad length or record number */
#define SA_ERR_HANDLE (-2)   /* no such application handle */
#define SA_ERR_STEP (-3)     /* no such step, or a step of another handle */
#define SA_ERR_TABLE (-4)    /* no such table, index or field */
#define SA_ERR_NODATA (-5)   /* the data could not be read: no disc holds it, or it is damaged */
#define SA_ERR_CONNECT (-6)  /* the server could not be reached */
#define SA_ERR_REMOTE (-7)   /* the server answered with an error */
#define SA_ERR_LIMIT (-8)    /* too many steps, handles or descriptors; a step too complex */
#define SA_ERR_NOBLOB (-9)   /* the record carries no blob of that field */
#define SA_ERR_LOAD (-25)    /* reserved: the binding's "library could not be loaded" */

/* 0 local discs (default), 1 remote server; applies to the next SA_OpenApplication. */
KORDATA_API int SetRemote(int remote);

/* Local: protocol, host, port empty, appName "KORA". Remote: protocol "ncacn_ip_tcp" (plain
 * HTTP) or "https", host, port, appName "KORA", extra "". Stores the handle in *h. */
KORDATA_API int SA_OpenApplication(int* h, const char* protocol, const char* host, const char* port,
                                   const char* appName, const char* extra);
KORDATA_API int SA_CloseApplication(int* h);

/* A new step over table or index `name` (reserved = -1), selecting nothing yet, except that a
 * step on a table without SA_SelectItems counts and reads the whole table. */
KORDATA_API int16_t SA_NewStep(int h, int reserved, const char* name);
KORDATA_API int SA_DeleteStep(int h, int16_t step);
KORDATA_API int SA_ClearStep(int h, int16_t step);

/* Tables: selects the records whose key, cut to the length of from (and of to), lies in
 * [from, to] without regard to ASCII case; from = to is a prefix match. Index tables: selects
 * the target records of the matching terms, by the step's mode. */
KORDATA_API int SA_SelectItems(int h, int16_t step, const char* from, const char* to);

/* "USEWILDCARD": '*' matches any run of characters; "USEEXACTWILDCARD": a term must equal
 * the value. */
KORDATA_API int SA_SetStepInfo(int h, int16_t step, const char* info);

KORDATA_API int SA_GetStepCount(int h, int16_t step);
KORDATA_API int SA_GetStepRange(int h, int16_t step); /* records in the step's table */

/* Intersection of n steps (all over the same target table) as a new step (reserved = -1);
 * result[0] = the new step id, result[1] = its count. */
KORDATA_API int16_t SA_ExecuteAnd(int h, int reserved, const int16_t* steps, int32_t* result,
                                  int n);

/* Limits step to the records selected by filterStep (flags = 0). A step is a value: the
 * filter is filterStep's selection as it stands at this call, and a later change of
 * filterStep does not reach step (set the filter again, or make a new step). */
KORDATA_API int SA_SetStepFilter(int h, int16_t step, int16_t filterStep, int flags);

/* Index within the step's selection of the first record at or after key (key order); the
 * count when there is none. */
KORDATA_API int SA_SetStepItemPosition(int h, int16_t step, const char* key);

/* Record recNo of the step (step -1: of the whole table whose id is in the descriptor) into
 * buffer: n must be 1. Returns the bytes written. */
KORDATA_API int SA_GetField(int h, int16_t step, int recNo, const SA_FIELD* field, int n,
                            void* buffer, int length);

/* n records (descs[i].recNo) of the step, one after the other, descs[i].length bytes each,
 * within total bytes. */
KORDATA_API int SA_GetFieldEx(int h, int16_t step, const SA_FIELD* descs, int n, void* buffer,
                              int total);

/* The disc set. The description record: char[32] application name, int32 number of
 * entries (at byte 32), int32 release x 10, date, version x 100, flags, index year (bytes 36-55),
 * int8[20] further disc numbers of the newest disc (-1 = none), char[260] program, char[260]
 * add-in; the rest zero. List entries are by disc number; the root path ends with '/'.
 * SA_NotifyAPICDConfigChange looks for the discs again. */
KORDATA_API int SA_NotifyAPICDConfigChange(int h);
KORDATA_API int SA_GetCDDescription(int h, void* description /* 700 bytes */);
KORDATA_API int SA_GetCDListEntry(int h, int index, void* entry /* 264 bytes */);

/* Full-text search over the pages of the discs' documents. Each hit is one page of one
 * document; the kinds are bits, so that a search may ask for several. */
#define SA_TEXT_BULLETIN 0x01     /* service bulletins */
#define SA_TEXT_MANUAL 0x02       /* page documents: service manuals and their volumes */
#define SA_TEXT_CONNECTIONS 0x04  /* connection documents */
#define SA_TEXT_INSTRUCTIONS 0x08 /* operating instructions and other documents of the set */
#define SA_TEXT_WAVEFORM 0x10     /* waveform pictures */
#define SA_TEXT_OTHER 0x20        /* any other document file (the help) */
#define SA_TEXT_ALL 0x3F

#define SA_TEXT_MAX_QUERY 1024 /* bytes of a query */
#define SA_TEXT_MAX_TERMS 32   /* words and phrases of a query */
#define SA_TEXT_MAX_HITS 500   /* hits of one search, whatever maxHits asks */
/* The snippet marks each matching word between these two bytes, which CP-1252 text never
 * holds (control characters of a document's text become blanks); a cut is shown as "...". */
#define SA_TEXT_MARK_BEGIN '\x01'
#define SA_TEXT_MARK_END '\x02'

typedef struct SA_TEXTHIT {
    int32_t disc;      /* 0-based disc number; the file lies below that disc's root */
    int32_t kind;      /* one SA_TEXT_ bit */
    int32_t page;      /* 1-based */
    int32_t reserved;  /* 0 */
    char file[260];    /* relative to the disc's root, folders separated by '/' */
    char title[128];   /* the document's title, or empty when the disc gives none */
    char snippet[256]; /* the page's text around the hit, the words marked as above */
} SA_TEXTHIT;          /* all texts CP-1252, terminated within their field */

/* The pages whose text holds every word and phrase of query, best first (ranked by the
 * words' weight on the page), at most maxHits of them (and SA_TEXT_MAX_HITS) into hits;
 * *count receives the number written. query is what a user types: words (all must occur),
 * "a phrase" (its words in that order), and prefix* (words that begin so); word case and
 * accents are ignored; blanks and ( ) { } : ^ + , separate words, and a word of letters joined
 * by other punctuation ("1-234-567") is found as its parts in a row. Nothing else has a
 * meaning: no operators, column names or grouping (NEAR, OR, col: are words). kindMask:
 * SA_TEXT_ bits of the kinds wanted, 0 for every kind. model: only documents of that model
 * (ASCII case ignored), or null or empty for all. A page that lies on several discs is given
 * once, from the lowest disc. A query of no words, and discs without a text index, give no
 * hits (0). SA_ERR_LIMIT for a query longer than SA_TEXT_MAX_QUERY or of more than
 * SA_TEXT_MAX_TERMS words. */
KORDATA_API int SA_FindText(int h, const char* query, int kindMask, const char* model,
                            SA_TEXTHIT* hits, int maxHits, int* count);

#ifdef __cplusplus
}
#endif

#endif
