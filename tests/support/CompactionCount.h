#pragma once

// The compactions ("VACUUM") run on a connection, counted through SQLite's
// statement trace.

#include <QByteArray>

#include <sqlite3.h>

namespace testsupport {

// Adds one to `*count` for each compaction `db` runs from now on, until the
// connection closes.
inline void CountCompactions(sqlite3* db, int* count)
{
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* counter, void*, void* sql) {
            if (qstrcmp(static_cast<const char*>(sql), "VACUUM") == 0)
                ++*static_cast<int*>(counter);
            return 0;
        },
        count);
}

}  // namespace testsupport
