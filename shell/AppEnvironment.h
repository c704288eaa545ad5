#pragma once

#include <QString>
#include <optional>

// What the application takes from its surroundings, each value settable by
// tests: the main screen's area, the running executable's file name, the
// folder holding the pictures and the click sound, and the maker's downloads
// and web addresses (the update server).
class AppEnvironment {
public:
    // The main screen: its left and top edges and the width and height that
    // the system's own panels leave free.
    struct ScreenArea {
        int left = 0;
        int top = 0;
        int availableWidth = 0;
        int availableHeight = 0;
    };

    static ScreenArea mainScreen();
    static void setMainScreen(std::optional<ScreenArea> area);

    // The running executable's own file name (no folder).
    static QString executableFileName();
    static void setExecutableFileName(std::optional<QString> name);

    // The folder the pictures and "Pop.wav" are loaded from: by default the
    // compiled-in Qt resources (":/resources").
    static QString resourceFolder();
    static void setResourceFolder(std::optional<QString> folder);

    // The maker's downloads page (ends in "/"), where the help document and
    // the update description file are.
    static QString downloadsUrl();
    static void setDownloadsUrl(std::optional<QString> url);

    // The maker's web site.
    static QString websiteUrl();

    // The running application's version: its major and minor numbers.
    struct Version {
        int majorNumber = 0;
        int minorNumber = 0;
    };
    static Version runningVersion();

    // Restores every value to its default.
    static void reset();
};
