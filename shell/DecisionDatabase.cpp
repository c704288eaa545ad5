#include "shell/DecisionDatabase.h"

#include "model/Database.h"
#include "model/DecisionStore.h"
#include "shell/Globals.h"
#include "shell/QuitRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString DecisionDatabase::FileName()
{
    return QStringLiteral("Trevalune.db");
}

void DecisionDatabase::Create()
{
    Database& db = *Globals::DB;
    if (!db.CreateDatabaseFile()) {
        Globals::ShowErrorMsg(QStringLiteral("There was an error when creating the database."), QString());
        QuitRequest::Request();
        return;
    }
    CreateTable();
}

void DecisionDatabase::CreateTable()
{
    // A table that is not there afterwards would leave an empty workspace
    // over a file that can never hold a decision.
    if (!DecisionStore(*Globals::DB).CreateTable()) {
        Globals::DisplayDatabaseError(true);
        QuitRequest::Request();
    }
}

void DecisionDatabase::Open()
{
    Globals::DB = std::make_shared<Database>();
    const QString folder = Globals::ContainerFolder();
    if (folder.isEmpty()) {
        // No application-data folder: nowhere to look for the file.
        Globals::ShowErrorMsg(QStringLiteral("There was an error initialising the database."), QString());
        QuitRequest::Request();
        return;
    }
    Globals::DB->SetDatabaseFile(QDir(folder).filePath(FileName()));
    try {
        const QString location = Globals::DB->DatabaseFile();
        const QFileInfo existing(location);
        if (location.isEmpty() || !existing.exists()) {
            // Nothing at all stood there (not even a dangling link): a file
            // made now but left without its table is ours to take away again,
            // so the next start creates it afresh instead of opening an
            // empty, unusable database.
            const bool madeHere = !location.isEmpty() && !existing.isSymLink();
            const bool quitBefore = QuitRequest::Requested();
            Create();
            if (madeHere && QuitRequest::Requested() && !quitBefore) {
                Globals::DB->Close();
                if (QFileInfo(location).isFile())
                    QFile::remove(location);
            }
            return;
        }
        if (!Globals::DB->Connect()) {
            Globals::DisplayDatabaseError(false);
            QuitRequest::Request();
            return;
        }
        const std::optional<bool> empty = Globals::DB->IsEmpty();
        if (!empty) {
            Globals::DisplayDatabaseError(false);
            QuitRequest::Request();
            return;
        }
        if (*empty)
            CreateTable();
    } catch (...) {
        Globals::ShowErrorMsg(QStringLiteral("There was an error initialising the database."), QString());
        QuitRequest::Request();
    }
}
