/*
 * Each function answers one question about the environment. It uses the test override when one is
 * set and otherwise asks the running system: Qt's primary screen, the executable path, a
 * compiled-in resource path or the maker's constants. Each override lives in a file-level optional
 * that its setter replaces. Passing std::nullopt, or calling reset(), returns that question to its
 * default. The website and the version have no override.
 */
#include "shell/AppEnvironment.h"

#include "MakerInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {
std::optional<AppEnvironment::ScreenArea> gScreen;
std::optional<QString> gExecutable;
std::optional<QString> gResources;
std::optional<QString> gDownloads;
}  // namespace

AppEnvironment::ScreenArea AppEnvironment::mainScreen()
{
    if (gScreen)
        return *gScreen;
    // When Qt reports no primary screen, all four fields stay 0.
    ScreenArea area;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The position comes from the whole screen and the size from the part left free: a
        // 1920x1080 screen at the origin with a 40-pixel panel at the bottom gives left 0, top 0
        // and 1920x1040.
        const QRect whole = screen->geometry();
        const QRect free = screen->availableGeometry();
        area.left = whole.left();
        area.top = whole.top();
        area.availableWidth = free.width();
        area.availableHeight = free.height();
    }
    return area;
}

void AppEnvironment::setMainScreen(std::optional<ScreenArea> area) { gScreen = area; }

QString AppEnvironment::executableFileName()
{
    if (gExecutable)
        return *gExecutable;
    // Only the last path component is kept, so "/opt/tool/bin/runner" gives "runner".
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void AppEnvironment::setExecutableFileName(std::optional<QString> name) { gExecutable = std::move(name); }

QString AppEnvironment::resourceFolder()
{
    return gResources.value_or(QStringLiteral(":/resources"));
}

void AppEnvironment::setResourceFolder(std::optional<QString> folder) { gResources = std::move(folder); }

QString AppEnvironment::downloadsUrl()
{
    return gDownloads.value_or(QString::fromUtf8(MakerInfo::kDownloadsUrl));
}

void AppEnvironment::setDownloadsUrl(std::optional<QString> url) { gDownloads = std::move(url); }

QString AppEnvironment::websiteUrl() { return QString::fromUtf8(MakerInfo::kWebsite); }

AppEnvironment::Version AppEnvironment::runningVersion()
{
    return {MakerInfo::kVersionMajor, MakerInfo::kVersionMinor};
}

void AppEnvironment::reset()
{
    gScreen.reset();
    gExecutable.reset();
    gResources.reset();
    gDownloads.reset();
}
