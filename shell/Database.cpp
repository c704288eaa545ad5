#include "shell/Database.h"

#include "shell/DatabaseCursor.h"

#include <sqlite3.h>

Database::Database() = default;
Database::~Database() { Close(); }
void Database::SetDatabaseFile(const QString& path) { mPath = path; }
QString Database::DatabaseFile() const { return mPath; }
bool Database::CreateDatabaseFile() { return false; }
bool Database::Connect() { return false; }
void Database::Close()
{
    if (mDb) {
        sqlite3_close_v2(mDb);
        mDb = nullptr;
    }
}
bool Database::IsConnected() const { return mDb != nullptr; }
bool Database::Execute(const QString&, const QVariantList&) { return false; }
std::unique_ptr<DatabaseCursor> Database::Select(const QString&, const QVariantList&) { return nullptr; }
bool Database::InsertRecord(const QString&, const QVector<QPair<QString, QString>>&) { return false; }
qint64 Database::LastRowId() const { return 0; }
bool Database::Begin() { return false; }
bool Database::Commit() { return false; }
bool Database::Rollback() { return false; }
bool Database::InTransaction() const { return false; }
bool Database::Error() const { return mErrorCode != 0; }
int Database::ErrorCode() const { return mErrorCode; }
QString Database::ErrorMessage() const { return mErrorMessage; }
sqlite3* Database::Handle() const { return mDb; }
void Database::SetError(int code, const QString& message)
{
    mErrorCode = code;
    mErrorMessage = message;
}
void Database::SetErrorFromHandle(int code) { SetError(code, QString()); }
void Database::ClearError() { SetError(0, QString()); }
bool Database::EnsureTransaction() { return false; }
